#pragma once
// The per-user store of the user's choices: text values under application "Quarnell", section
// "Velloran". An absent key reads as the caller's default in text form; a stored empty text
// reads as empty. Failures are thrown as AppError.

#include <QString>

namespace SettingsKey {
inline const QString Text1 = QStringLiteral("Text1");
inline const QString Option1 = QStringLiteral("Option1");
inline const QString Option2 = QStringLiteral("Option2");
inline const QString LastFolderDot = QStringLiteral("LastFolderDot");
inline const QString Extension = QStringLiteral("Extension");
inline const QString LastFolder = QStringLiteral("LastFolder");
inline const QString Snapshot = QStringLiteral("Snapshot");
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
