// The scan's small judges: which folder names are taken, which paths count as existing files,
// and which names a wildcard pattern lets through.
#include "ScanTestSupport.h"
#include "input/FolderScanner.h"
#include "input/WildcardMatch.h"

#include <QFile>
#include <sys/stat.h>

namespace {
TEST(HasInvalidChars, JudgesCodePointsAgainstTheThresholds)
{
    struct Case {
        QString name;
        bool invalid;
    } cases[] = {
        {"Photos", false},
        {"", false},
        {QString::fromUtf8("Ünïcødé"), false},
        {QString::fromUtf8("日本語のフォルダ"), false},  // no code page to lose it to
        {QString::fromUtf8("emoji 😀"), false},
        {QString::fromUtf8("en–dash"), false},  // U+2013: only 127 to 159 count, not the Windows code
        {" ", false},                          // 32 is the first valid code
        {"~", false},                          // 126
        {QString(QChar(160)), false},          // no-break space, just past the range
        {"a?b", true},
        {"?", true},
        {QString("tab\there"), true},
        {QString(QChar(31)), true},
        {QString(QChar(127)), true},
        {QString(QChar(0x85)), true},          // a C1 control
        {QString(QChar(159)), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasInvalidChars(c.name), c.invalid) << c.name.toStdString();
}

TEST_F(ScanTest, IsExistingFileOpensRegularFilesOnly)
{
    const QString file = tree.file("a.psd", "x");
    const QString folder = tree.folder("sub");
    QFile::link(file, tree.at("link-to-file"));
    QFile::link(tree.at("missing"), tree.at("dangling"));
    QFile::link(folder, tree.at("link-to-folder"));
    ASSERT_EQ(mkfifo(tree.at("pipe").toLocal8Bit().constData(), 0600), 0);

    EXPECT_TRUE(scanner.isExistingFile(file));
    EXPECT_TRUE(scanner.isExistingFile(tree.at("link-to-file")));
    EXPECT_FALSE(scanner.isExistingFile(folder));
    EXPECT_FALSE(scanner.isExistingFile(folder + "/"));
    EXPECT_FALSE(scanner.isExistingFile(tree.at("link-to-folder")));
    EXPECT_FALSE(scanner.isExistingFile(tree.at("dangling")));
    EXPECT_FALSE(scanner.isExistingFile(tree.at("missing.psd")));
    EXPECT_FALSE(scanner.isExistingFile(tree.at("pipe"))) << "a pipe is no file, and testing it must not block";
    EXPECT_FALSE(scanner.isExistingFile(QString()));
    EXPECT_FALSE(scanner.isExistingFile(file + "/"));
}

TEST(Wildcards, FollowTheFileNameRules)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README", true},  // every name, with or without a dot
        {"*.*", "a.b.c", true},
        {"*.*", ".hidden", true},
        {"*.psd", "poster.psd", true},
        {"*.psd", "POSTER.PSD", true},  // case ignored
        {"*.PSD", "poster.psd", true},
        {"*.TXT", "a.txt", true},
        {"*.psd", "poster.psd.bak", false},
        {"*.psd", "poster.psb", false},
        {"*.psd", "psd", false},
        {"*.psd", ".psd", true},
        {"*..psd", "poster.psd", false},  // what typing ".psd" as the extension gives
        {"*..psd", "a..psd", true},
        {"?.psd", "a.psd", true},
        {"?.psd", "ab.psd", false},
        {"*a*b*", "xxaybzz", true},
        {"*a*b*", "xxbyazz", false},
        {"*", "anything at all", true},
        {"*.ÄBC", "x.äbc", true},
        {"name", "NAME", true},
        {"name", "names", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WildcardPattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)), c.matches)
            << c.pattern << " vs " << c.name;
    }
}

TEST_F(ScanTest, ListFilesKeepsMatchingFilesOnlyWithOrWithoutTrailingSeparator)
{
    tree.file("top/a.psd");
    tree.file("top/B.PSD");
    tree.file("top/.hidden.psd");  // the listing includes hidden files; AddFolderFiles drops them
    tree.file("top/note.txt");
    tree.folder("top/folder.psd");  // folders are never returned
    ASSERT_EQ(mkfifo(tree.at("top/pipe.psd").toLocal8Bit().constData(), 0600), 0);

    for (const QString& folder : {tree.at("top"), tree.at("top/")}) {
        QStringList names = scanner.listFiles(folder, "*.psd");
        names.sort();
        EXPECT_EQ(names, (QStringList{".hidden.psd", "B.PSD", "a.psd"}));
    }
    EXPECT_EQ(scanner.listFiles(tree.at("top"), "*.*").size(), 4);
    EXPECT_TRUE(scanner.listFiles(tree.at("top"), "*.pdf").isEmpty());
    EXPECT_TRUE(scanner.listFiles(tree.at("missing"), "*.*").isEmpty()) << "a missing folder has no files";
}
}  // namespace
