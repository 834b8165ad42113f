/*
 * Each accessor pairs one SettingsKey with a default for absent values. State options go through
 * BooleanText on write and ToBoolean on read. Every read and every write opens the store anew, so
 * a failure or damaged file surfaces as an AppError from any of these calls.
 */
#include "platform/AppSettings.h"

#include "platform/Settings.h"

QString AppSettings::outputFolder(const QString& whenAbsent) const
{
    return ReadSetting(SettingsKey::OutputFolder, whenAbsent);
}

void AppSettings::setOutputFolder(const QString& folder)
{
    WriteSetting(SettingsKey::OutputFolder, folder);
}

bool AppSettings::saveToFolder() const
{
    // The absent default is 1, which reads as true. A stored text that is neither True/False nor a
    // number throws AppError 13.
    return ToBoolean(ReadSetting(SettingsKey::SaveToFolder, 1));
}

void AppSettings::setSaveToFolder(bool chosen)
{
    WriteSetting(SettingsKey::SaveToFolder, BooleanText(chosen));
}

bool AppSettings::saveBesideOriginal() const
{
    // The absent default is 0, so this option starts unchosen.
    return ToBoolean(ReadSetting(SettingsKey::SaveBesideOriginal, 0));
}

void AppSettings::setSaveBesideOriginal(bool chosen)
{
    WriteSetting(SettingsKey::SaveBesideOriginal, BooleanText(chosen));
}

QString AppSettings::lastBrowsedFolder() const
{
    return ReadSetting(SettingsKey::LastBrowsedFolder, QString());
}

void AppSettings::setLastBrowsedFolder(const QString& folder)
{
    WriteSetting(SettingsKey::LastBrowsedFolder, folder);
}

QString AppSettings::scanExtension() const
{
    return ReadSetting(SettingsKey::ScanExtension, "psd");
}

void AppSettings::setScanExtension(const QString& extension)
{
    WriteSetting(SettingsKey::ScanExtension, extension);
}

QString AppSettings::lastScannedFolder() const
{
    return ReadSetting(SettingsKey::LastScannedFolder, QString());
}

void AppSettings::setLastScannedFolder(const QString& folder)
{
    WriteSetting(SettingsKey::LastScannedFolder, folder);
}

QString AppSettings::sampleRecord(const QString& whenAbsent) const
{
    return ReadSetting(SettingsKey::SampleRecord, whenAbsent);
}

void AppSettings::setSampleRecord(const QString& record)
{
    WriteSetting(SettingsKey::SampleRecord, record);
}
