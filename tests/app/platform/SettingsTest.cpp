// The settings store: text values round-trip, absent keys read as the default in text form, a
// stored empty text stays empty, and stored states convert to Booleans by the stated rules.
#include "platform/AppError.h"
#include "platform/AppSettings.h"
#include "platform/Settings.h"
#include "support/TempTree.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingsStore(); }
};

TEST_F(SettingsStore, AbsentKeysReadAsTheDefaultInTextForm)
{
    EXPECT_EQ(ReadSetting(SettingsKey::ScanExtension, "psd"), "psd");
    EXPECT_EQ(ReadSetting(SettingsKey::SaveToFolder, 1), "1");
    EXPECT_EQ(ReadSetting(SettingsKey::SaveBesideOriginal, 0), "0");
    EXPECT_EQ(ReadSetting(SettingsKey::SampleRecord, false), "False");
    EXPECT_EQ(ReadSetting(SettingsKey::LastScannedFolder, QString()), "");
    // Reading creates nothing.
    EXPECT_EQ(ReadSetting(SettingsKey::ScanExtension, "other"), "other");
}

TEST_F(SettingsStore, WrittenTextsRoundTripExactly)
{
    const QStringList values{"True", "", "  spaced  ", "C:\\Photos\\", "/home/ü/Bilder/",
                             "@Invalid()", "a=b;c", "line\nbreak", "1", QString(5000, u'x')};
    for (const QString& value : values) {
        WriteSetting(SettingsKey::OutputFolder, value);
        EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "default"), value);
    }
}

TEST_F(SettingsStore, StoredEmptyTextIsNotReplacedByTheDefault)
{
    WriteSetting(SettingsKey::OutputFolder, "");
    EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "/desktop/"), "");
}

TEST_F(SettingsStore, ValuesLiveUnderQuarnellSectionVelloran)
{
    WriteSetting(SettingsKey::ScanExtension, "PSB");
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Quarnell", "Quarnell");
    EXPECT_EQ(raw.value("Velloran/Extension").toString(), "PSB");
}

TEST_F(SettingsStore, WriteThatCannotReachTheDiskFails)
{
    // A file stands where the store's folder should be: no user, root included, can write there.
    TempTree tree;
    const QString blocker = tree.file("blocker", "not a folder");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    EXPECT_THROW(WriteSetting(SettingsKey::OutputFolder, "x"), AppError);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));
}

TEST_F(SettingsStore, EachChoiceIsStoredUnderItsKeyAsText)
{
    AppSettings settings;
    settings.setOutputFolder("/out/");
    settings.setSaveToFolder(false);
    settings.setSaveBesideOriginal(true);
    settings.setLastBrowsedFolder("/browsed");
    settings.setScanExtension("tif");
    settings.setLastScannedFolder("/scanned");
    settings.setSampleRecord("scrambled");
    const struct {
        const QString& key;
        const char* stored;
    } stored[] = {{SettingsKey::OutputFolder, "/out/"},      {SettingsKey::SaveToFolder, "False"},
                  {SettingsKey::SaveBesideOriginal, "True"}, {SettingsKey::LastBrowsedFolder, "/browsed"},
                  {SettingsKey::ScanExtension, "tif"},       {SettingsKey::LastScannedFolder, "/scanned"},
                  {SettingsKey::SampleRecord, "scrambled"}};
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Quarnell", "Quarnell");
    for (const auto& s : stored)
        EXPECT_EQ(raw.value("Velloran/" + s.key).toString(), s.stored) << s.key.toStdString();
    // The keys themselves are what existing settings files hold.
    EXPECT_EQ(QStringList({SettingsKey::OutputFolder, SettingsKey::SaveToFolder, SettingsKey::SaveBesideOriginal,
                           SettingsKey::LastBrowsedFolder, SettingsKey::ScanExtension,
                           SettingsKey::LastScannedFolder, SettingsKey::SampleRecord}),
              QStringList({"Text1", "Option1", "Option2", "LastFolderDot", "Extension", "LastFolder", "Snapshot"}));
}

TEST_F(SettingsStore, ChoicesNeverStoredReadAsTheirDefaultsAndStoredStatesByTheBooleanRules)
{
    AppSettings settings;
    EXPECT_EQ(settings.outputFolder("/desktop/"), "/desktop/");
    EXPECT_TRUE(settings.saveToFolder());
    EXPECT_FALSE(settings.saveBesideOriginal());
    EXPECT_EQ(settings.lastBrowsedFolder(), "");
    EXPECT_EQ(settings.scanExtension(), "psd");
    EXPECT_EQ(settings.lastScannedFolder(), "");
    EXPECT_EQ(settings.sampleRecord("none"), "none");

    WriteSetting(SettingsKey::SaveToFolder, "0");
    WriteSetting(SettingsKey::SaveBesideOriginal, "-1");
    EXPECT_FALSE(settings.saveToFolder());
    EXPECT_TRUE(settings.saveBesideOriginal());
    WriteSetting(SettingsKey::SaveToFolder, "maybe");
    EXPECT_THROW(settings.saveToFolder(), AppError);
}

TEST(SettingsBoolean, ConversionTable)
{
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"True", true}, {"False", false}, {"true", true}, {"FALSE", false},
                 {"1", true},    {"0", false},     {"-1", true},   {"2.5", true}};
    for (const Case& c : cases)
        EXPECT_EQ(ToBoolean(c.text), c.expected) << c.text;
    for (const char* bad : {"yes", "", "Truth", "0x"})
        EXPECT_THROW(ToBoolean(bad), AppError) << bad;
    try {
        ToBoolean("yes");
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_EQ(BooleanText(true), "True");
    EXPECT_EQ(BooleanText(false), "False");
}
}  // namespace
