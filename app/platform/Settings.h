#pragma once
// The per-user store of the user's choices: text values under organisation and application
// "Quarnell", section "Velloran". The program reads and writes it through AppSettings; these
// primitives are what AppSettings (and tests that look at the stored texts) use. An absent key reads as the caller's default in text form; a stored empty text
// reads as empty. Failures are thrown as AppError. A settings file found damaged (bytes that are no
// settings text) is moved aside as "<file>.damaged" and a fresh one takes its place; the call that
// found it still does its work on the fresh file, then throws an AppError that says so.

#include <QString>

// The stored keys. Their texts are what existing settings files hold, so they never change.
namespace SettingsKey {
inline const QString OutputFolder = QStringLiteral("Text1");
inline const QString SaveToFolder = QStringLiteral("Option1");
inline const QString SaveBesideOriginal = QStringLiteral("Option2");
inline const QString LastBrowsedFolder = QStringLiteral("LastFolderDot");
inline const QString ScanExtension = QStringLiteral("Extension");
inline const QString LastScannedFolder = QStringLiteral("LastFolder");
inline const QString SampleRecord = QStringLiteral("Snapshot");
}  // namespace SettingsKey

QString ReadSetting(const QString& key, const QString& defaultText);
QString ReadSetting(const QString& key, const char* defaultText);
QString ReadSetting(const QString& key, int defaultNumber);   // 1 reads as "1"
QString ReadSetting(const QString& key, bool defaultState);   // false reads as "False"
void WriteSetting(const QString& key, const QString& value);

// The text form of a state, as stored: "True" or "False".
QString BooleanText(bool state);
// A stored text as a state: "True"/"False" in any letter case, or a number (0 is false, any
// other number true). Any other text, the empty text included, throws AppError 13.
bool ToBoolean(const QString& text);
