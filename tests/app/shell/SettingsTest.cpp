// The settings store: text values round-trip, absent keys read as the default in text form, a
// stored empty text stays empty, and stored states convert to Booleans by the stated rules.
#include "shell/AppError.h"
#include "shell/Settings.h"
#include "support/TempTree.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {
class SettingsStore : public ::testing::Test {
protected:
    // Every test begins from an emptied store.
    void SetUp() override { ResetSettingsStore(); }
};

TEST_F(SettingsStore, AbsentKeysReadAsTheDefaultInTextForm)
{
    // Defaults come back in text form: the integer 1 as "1", false as "False", and a null string
    // as "".
    EXPECT_EQ(ReadSetting(SettingsKey::Extension, "psd"), "psd");
    EXPECT_EQ(ReadSetting(SettingsKey::Option1, 1), "1");
    EXPECT_EQ(ReadSetting(SettingsKey::Option2, 0), "0");
    EXPECT_EQ(ReadSetting(SettingsKey::Snapshot, false), "False");
    EXPECT_EQ(ReadSetting(SettingsKey::LastFolder, QString()), "");
    // Reading creates nothing.
    EXPECT_EQ(ReadSetting(SettingsKey::Extension, "other"), "other");
}

TEST_F(SettingsStore, WrittenTextsRoundTripExactly)
{
    // The values cover an empty text, surrounding blanks, backslashes, non-ASCII letters, a
    // leading @, separator characters, a line break, a digit that must stay text, and a
    // 5000-character value.
    const QStringList values{"True", "", "  spaced  ", "C:\\Photos\\", "/home/ü/Bilder/",
                             "@Invalid()", "a=b;c", "line\nbreak", "1", QString(5000, u'x')};
    for (const QString& value : values) {
        WriteSetting(SettingsKey::Text1, value);
        EXPECT_EQ(ReadSetting(SettingsKey::Text1, "default"), value);
    }
}

TEST_F(SettingsStore, StoredEmptyTextIsNotReplacedByTheDefault)
{
    WriteSetting(SettingsKey::Text1, "");
    EXPECT_EQ(ReadSetting(SettingsKey::Text1, "/desktop/"), "");
}

TEST_F(SettingsStore, ValuesLiveUnderQuarnellSectionVelloran)
{
    WriteSetting(SettingsKey::Extension, "PSB");
    // Opens the same native user-scope store directly and finds the value under the
    // section-prefixed key.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Quarnell", "Quarnell");
    EXPECT_EQ(raw.value("Velloran/Extension").toString(), "PSB");
}

TEST_F(SettingsStore, WriteThatCannotReachTheDiskFails)
{
    // A file stands where the store's folder should be: no user, root included, can write there.
    TempTree tree;
    const QString blocker = tree.file("blocker", "not a folder");
    // Points the user-scope native path at a plain file, so the store's folder can never be
    // created and WriteSetting must throw. The path is then set back from XDG_CONFIG_HOME.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    EXPECT_THROW(WriteSetting(SettingsKey::Text1, "x"), AppError);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));
}

TEST(SettingsBoolean, ConversionTable)
{
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"True", true}, {"False", false}, {"true", true}, {"FALSE", false},
                 {"1", true},    {"0", false},     {"-1", true},   {"2.5", true}};
    // Words match regardless of case, and any number other than zero counts as true, -1 and 2.5
    // included. Texts that are neither throw AppError, and the error number is checked on one of
    // them.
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
