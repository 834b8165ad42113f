// The settings store: text values round-trip, absent keys read as the default in text form, a
// stored empty text stays empty, stored states convert to Booleans by the stated rules, and a
// damaged file is kept beside a fresh one, with a message that says so.
#include "platform/AppError.h"
#include "platform/AppSettings.h"
#include "platform/Settings.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <stdexcept>
#include <vector>
#include <gtest/gtest.h>

namespace {
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting first means no key is stored when a test begins, which the tests on absent
        // keys and never-stored choices rely on.
        ResetSettingsStore();
        // Copies of damaged files that earlier tests left beside the store.
        const QDir folder = QFileInfo(storeFile()).absoluteDir();
        // The pattern matches both the plain ".damaged" copy and numbered ones such as
        // ".damaged.2"; a copy left by an earlier test would change which name the next damage
        // gets, and the expected names in the messages would no longer match.
        for (const QString& copy : folder.entryList({"*.damaged*"}, QDir::Files))
            QFile::remove(folder.filePath(copy));
    }
    // Asks QSettings for the native-format, user-scope file under the same organisation and
    // application names the raw reads below use, so it names the file the store writes.
    static QString storeFile()
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quarnell", "Quarnell").fileName();
    }
};

TEST_F(SettingsStore, AbsentKeysReadAsTheDefaultInTextForm)
{
    EXPECT_EQ(ReadSetting(SettingsKey::ScanExtension, "psd"), "psd");
    // Defaults of other types come back as text: 1 gives "1", and false gives "False", the same
    // spelling BooleanText uses.
    EXPECT_EQ(ReadSetting(SettingsKey::SaveToFolder, 1), "1");
    EXPECT_EQ(ReadSetting(SettingsKey::SaveBesideOriginal, 0), "0");
    EXPECT_EQ(ReadSetting(SettingsKey::SampleRecord, false), "False");
    EXPECT_EQ(ReadSetting(SettingsKey::LastScannedFolder, QString()), "");
    // Reading creates nothing.
    EXPECT_EQ(ReadSetting(SettingsKey::ScanExtension, "other"), "other");
}

TEST_F(SettingsStore, WrittenTextsRoundTripExactly)
{
    // The values cover a literal "True" that must stay text, the empty text, outer spaces, both
    // separator styles, non-ASCII letters, text shaped like QSettings' own marker for an invalid
    // value, characters with meaning in INI files, a line break and 5000 characters.
    const QStringList values{"True", "", "  spaced  ", "C:\\Photos\\", "/home/ü/Bilder/",
                             "@Invalid()", "a=b;c", "line\nbreak", "1", QString(5000, u'x')};
    for (const QString& value : values) {
        // Every write goes to the same key, so each read checks only the latest value.
        WriteSetting(SettingsKey::OutputFolder, value);
        EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "default"), value);
    }
}

TEST_F(SettingsStore, StoredEmptyTextIsNotReplacedByTheDefault)
{
    WriteSetting(SettingsKey::OutputFolder, "");
    // A stored empty text counts as present; only a key that was never written falls back to the
    // default.
    EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "/desktop/"), "");
}

TEST_F(SettingsStore, ValuesLiveUnderQuarnellSectionVelloran)
{
    WriteSetting(SettingsKey::ScanExtension, "PSB");
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Quarnell", "Quarnell");
    // A separate QSettings object reads the file directly, so the section name and the key text
    // are checked as they appear on disk.
    EXPECT_EQ(raw.value("Velloran/Extension").toString(), "PSB");
}

TEST_F(SettingsStore, WriteThatCannotReachTheDiskFails)
{
    // A file stands where the store's folder should be: no user, root included, can write there.
    TempTree tree;
    const QString blocker = tree.file("blocker", "not a folder");
    // The user-scope path now points at an ordinary file, so the folder the store needs can never
    // be created beneath it, whatever the permissions.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    EXPECT_THROW(WriteSetting(SettingsKey::OutputFolder, "x"), AppError);
    // EXPECT_THROW does not return early, so this restore runs whether or not the write threw, and
    // later tests write where they did before.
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
    // Each entry holds a reference to a SettingsKey text, which stays valid for the whole loop
    // below; the Booleans are expected in their stored "True" and "False" spelling.
    const struct {
        const QString& key;
        const char* stored;
    } stored[] = {{SettingsKey::OutputFolder, "/out/"},      {SettingsKey::SaveToFolder, "False"},
                  {SettingsKey::SaveBesideOriginal, "True"}, {SettingsKey::LastBrowsedFolder, "/browsed"},
                  {SettingsKey::ScanExtension, "tif"},       {SettingsKey::LastScannedFolder, "/scanned"},
                  {SettingsKey::SampleRecord, "scrambled"}};
    // Reading through a fresh QSettings object shows that the setters reached the shared file, not
    // just the AppSettings object.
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
    // Only outputFolder and sampleRecord take the caller's default; the other choices have
    // built-in ones: saving to a folder on, saving beside the original off, extension "psd",
    // folders empty.
    EXPECT_EQ(settings.outputFolder("/desktop/"), "/desktop/");
    EXPECT_TRUE(settings.saveToFolder());
    EXPECT_FALSE(settings.saveBesideOriginal());
    EXPECT_EQ(settings.lastBrowsedFolder(), "");
    EXPECT_EQ(settings.scanExtension(), "psd");
    EXPECT_EQ(settings.lastScannedFolder(), "");
    EXPECT_EQ(settings.sampleRecord("none"), "none");

    // The same AppSettings object sees these writes, so each getter reads the store again instead
    // of keeping an earlier value.
    WriteSetting(SettingsKey::SaveToFolder, "0");
    WriteSetting(SettingsKey::SaveBesideOriginal, "-1");
    EXPECT_FALSE(settings.saveToFolder());
    EXPECT_TRUE(settings.saveBesideOriginal());
    WriteSetting(SettingsKey::SaveToFolder, "maybe");
    // A stored text that ToBoolean rejects raises AppError; it does not fall back to the default.
    EXPECT_THROW(settings.saveToFolder(), AppError);
}

// The store's file, filled with `bytes` as if a crash or another program had spoiled it.
QString damageStoreFile(const QByteArray& bytes)
{
    // A free function cannot call the fixture's storeFile, so the path is looked up the same way.
    // Removing an earlier ".damaged" copy lets every case of the loop below expect that same copy
    // name.
    const QString path = QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quarnell", "Quarnell").fileName();
    QFile::remove(path + ".damaged");
    // The store's folder may not exist yet after the reset, and QFile would not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A std::runtime_error is thrown here because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the settings file");
    return path;
}

QByteArray randomBytes(quint32 seed, int size)
{
    // The seeded generator draws the same bytes on every run, so randomBytes(3, 1024) later equals
    // what was written into the file earlier.
    QRandomGenerator draw(seed);
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>(draw.bounded(256)));
    return bytes;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // The "<unreadable>" text makes a missing copy fail its comparison with a clear value instead
    // of an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct DamageCase {
    const char* name;
    QByteArray bytes;
};

std::vector<DamageCase> damagedFiles()
{
    return {
        // Qt finds fault with most random files, but not with every one (seed 5).
        {"random bytes, seed 2", randomBytes(2, 4096)},
        {"random bytes, seed 5", randomBytes(5, 4096)},
        {"zeros", QByteArray(512, '\0')},
        {"a valid start cut off by garbage", QByteArray("[Velloran]\nText1=/from/the/damaged/file\n") + randomBytes(7, 64)},
        {"text Qt cannot read", "[Velloran\nText1=/from/the/damaged/file\n"},
    };
}

TEST_F(SettingsStore, ADamagedFileIsKeptBesideItAndAFreshOneTakesItsPlace)
{
    for (const DamageCase& c : damagedFiles()) {
        SCOPED_TRACE(c.name);
        const QString path = damageStoreFile(c.bytes);
        const QString copy = path + ".damaged";

        // The first use says what happened and where the old file went, and the write still
        // reaches the new file.
        QString said;
        try {
            // The error is caught here rather than with EXPECT_THROW because its text is checked;
            // if nothing is thrown, said stays empty and the checks below fail.
            WriteSetting(SettingsKey::SampleRecord, "recorded");
        } catch (const AppError& error) {
            said = error.description();
        }
        EXPECT_TRUE(said.contains("is damaged") || said.contains("was damaged")) << said.toStdString();
        EXPECT_TRUE(said.contains("\"" + copy + "\"")) << said.toStdString();
        // That advice concerns access to the file, which would send the user the wrong way when
        // the file is only damaged.
        EXPECT_FALSE(said.contains("Check that the file can be read and written")) << said.toStdString();
        EXPECT_EQ(contentOf(copy), c.bytes);

        // From then on the store works as new: nothing read from the damaged bytes, no message.
        EXPECT_EQ(ReadSetting(SettingsKey::SampleRecord, QString("<missing>")), "recorded");
        // Text1 is OutputFolder's key and two damaged cases hold a Text1 line, so getting the
        // default proves nothing was salvaged from them.
        EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "default"), "default");
        WriteSetting(SettingsKey::OutputFolder, "/new/");
        EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "default"), "/new/");
    }
}

TEST_F(SettingsStore, AReadFindsTheDamageTooAndAnEarlierCopyIsNeverOverwritten)
{
    const QString path = damageStoreFile(randomBytes(3, 1024));
    const QByteArray second = randomBytes(4, 1024);
    EXPECT_THROW(ReadSetting(SettingsKey::OutputFolder, "default"), AppError);
    // The first read has already put a fresh file in place, so a second read neither throws nor
    // finds the old value.
    EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "default"), "default");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The fresh file is damaged again; with ".damaged" already taken, its copy has to go to
    // ".damaged.2".
    file.write(second);
    file.close();
    try {
        ReadSetting(SettingsKey::OutputFolder, "default");
        ADD_FAILURE() << "the second damage went unnoticed";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().contains("\"" + path + ".damaged.2\"")) << error.description().toStdString();
    }
    // The first copy is left byte for byte as it was, even though a second damage happened.
    EXPECT_EQ(contentOf(path + ".damaged"), randomBytes(3, 1024));
    EXPECT_EQ(contentOf(path + ".damaged.2"), second);
}

TEST_F(SettingsStore, ValuesWithControlCharactersNeverMakeTheFileLookDamaged)
{
    // Every control character except NUL, then DEL, a non-ASCII letter, a no-break space and a
    // euro sign.
    QString every;
    for (char16_t c = 1; c < 0x20; ++c)
        every.append(QChar(c));
    every.append(QChar(0x7F));
    every.append(u"ü\u00A0€");
    WriteSetting(SettingsKey::OutputFolder, every);
    EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "default"), every);
    // No copy appears, so the write left a file that the store can still read.
    EXPECT_FALSE(QFileInfo::exists(storeFile() + ".damaged"));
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
    // A word other than true or false, the empty text, a near miss and a half-written number are
    // all rejected.
    for (const char* bad : {"yes", "", "Truth", "0x"})
        EXPECT_THROW(ToBoolean(bad), AppError) << bad;
    try {
        ToBoolean("yes");
    } catch (const AppError& e) {
        // If nothing were thrown this check would be skipped, but the loop above has already
        // covered that case.
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_EQ(BooleanText(true), "True");
    EXPECT_EQ(BooleanText(false), "False");
}
}  // namespace
