// FolderScanner::addSubFolders on real temporary trees: level order, the folders it leaves out, link
// loops, folders that cannot be read or vanish mid-scan, and the pumping of window events.
#include "ScanTestSupport.h"
#include "input/FolderScanner.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <cerrno>

namespace {
// The depth of a folder-set entry below the tree ("x/" is 1, "x/p/" is 2).
int Depth(const QString& relativeFolder)
{
    return static_cast<int>(relativeFolder.count(u'/'));
}

TEST_F(ScanTest, ThreeLevelsComeOutInLevelOrderGroupedByParent)
{
    for (const char* f : {"x/p/1", "x/q", "y/r/2", "y/s", "z"})
        tree.folder(f);
    QStringList folders{tree.at("")};
    scanner.addSubFolders(folders, true);
    const QStringList found = relative(folders);

    ASSERT_EQ(found.size(), 10) << found.join(" ").toStdString();
    EXPECT_EQ(found.first(), "") << "the given folder stays first";
    for (int i = 1; i < found.size(); ++i)
        EXPECT_LE(Depth(found[i - 1]), Depth(found[i])) << "level order broken at " << found[i].toStdString();
    // Level two is grouped by parent, in the order in which level one lists the parents.
    QStringList parentsOfLevel1, parentsOfLevel2;
    for (const QString& f : found) {
        if (Depth(f) == 1)
            parentsOfLevel1 << f;
        if (Depth(f) == 2 && !parentsOfLevel2.contains(f.section('/', 0, 0) + "/"))
            parentsOfLevel2 << f.section('/', 0, 0) + "/";
    }
    parentsOfLevel1.removeAll("z/");
    EXPECT_EQ(parentsOfLevel2, parentsOfLevel1);
    QStringList deepest = found.mid(8);
    deepest.sort();
    EXPECT_EQ(deepest, (QStringList{"x/p/1/", "y/r/2/"}));
}

TEST_F(ScanTest, WithoutRecursionOnlyOneLevelIsAdded)
{
    tree.folder("a/deep");
    tree.folder("b");
    QStringList folders{tree.at("")};
    scanner.addSubFolders(folders, false);
    QStringList found = relative(folders);
    found.sort();
    EXPECT_EQ(found, (QStringList{"", "a/", "b/"}));
}

TEST_F(ScanTest, FolderNamesAreJudgedAsUnicodeAndBadNamesAreLeftOutWithEverythingBelow)
{
    struct Case {
        QString name;
        bool taken;
    } cases[] = {
        {".hidden", true},  // hidden only: scanned
        {QString::fromUtf8("Ünïcødé"), true},
        {QString::fromUtf8("日本語"), true},
        {QString::fromUtf8("smile 😀"), true},
        {"~backup", true},
        {"ctrl\x01name", false},
        {QString("del") + QChar(127), false},
        {QString("c1") + QChar(0x85), false},
        {"what?", false},
    };
    for (const Case& c : cases)
        tree.folder(c.name + "/below");

    QStringList folders{tree.at("")};
    scanner.addSubFolders(folders, true);
    const QStringList found = relative(folders);
    for (const Case& c : cases) {
        EXPECT_EQ(found.contains(c.name + "/"), c.taken) << c.name.toStdString();
        EXPECT_EQ(found.contains(c.name + "/below/"), c.taken) << c.name.toStdString();
    }
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ScanTest, LinksBackIntoWalkedFoldersAreNeverFollowed)
{
    tree.folder("a/b/c");
    tree.folder("other");
    ASSERT_TRUE(QFile::link(tree.at(""), tree.at("a/b/c/to-top")));   // a loop through the top
    ASSERT_TRUE(QFile::link(tree.at("a"), tree.at("a/b/to-parent")));  // a loop one level up
    ASSERT_TRUE(QFile::link(tree.at("other"), tree.at("a/to-other")));  // the same folder twice
    ASSERT_TRUE(QFile::link(tree.at("a/b/c/to-top"), tree.at("chain")));  // a link to a link

    QStringList folders{tree.at("")};
    scanner.addSubFolders(folders, true);
    QStringList found = relative(folders);
    EXPECT_EQ(found.size(), 5) << found.join(" ").toStdString();
    const int others = static_cast<int>(found.count("other/") + found.count("a/to-other/"));
    EXPECT_EQ(others, 1) << "one folder reached by two ways is walked once";
    for (const QString& f : found)
        EXPECT_FALSE(f.contains("to-top") || f.contains("to-parent") || f.startsWith("chain")) << f.toStdString();
}

TEST_F(ScanTest, UnreadableAndVanishedFoldersAreDroppedSilentlyAndTheRestIsWalked)
{
    for (const char* f : {"locked/inner", "gone/inner", "fine/inner"})
        tree.folder(f);
    const QString locked = tree.at("locked/"), gone = tree.at("gone/");
    reader.fault = [&](const QString& folder) {
        if (folder == locked)
            return EACCES;
        return folder == gone ? ENOENT : 0;
    };
    QStringList folders{tree.at("")};
    scanner.addSubFolders(folders, true);
    QStringList found = relative(folders);
    found.sort();
    EXPECT_EQ(found, (QStringList{"", "fine/", "fine/inner/"}));
    EXPECT_TRUE(desktop.messages.empty());

    // The chosen folder itself cannot be read: the set ends up empty.
    const QString top = tree.at("");
    reader.fault = [&](const QString& folder) { return folder == top ? EACCES : 0; };
    QStringList alone{top};
    scanner.addSubFolders(alone, true);
    EXPECT_TRUE(alone.isEmpty());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ScanTest, FolderDeletedWhileTheScanPumpsEventsIsSkipped)
{
    for (const char* f : {"a/a1", "b/b1", "c/c1"})
        tree.folder(f);
    bool deleted = false;
    int pumps = 0;
    desktop.onPump = [&] {
        // Pumps 1 to 4 open the top and look at its three sub-folders; at the fifth the second
        // level has begun, and "b" goes away after it was found but before (or while) it is listed.
        if (++pumps == 5) {
            deleted = true;
            QDir(tree.at("b")).removeRecursively();
        }
    };
    QStringList folders{tree.at("")};
    scanner.addSubFolders(folders, true);
    const QStringList found = relative(folders);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(found.contains("b/")) << found.join(" ").toStdString();
    EXPECT_FALSE(found.contains("b/b1/"));
    EXPECT_TRUE(found.contains("a/a1/"));
    EXPECT_TRUE(found.contains("c/c1/"));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ScanTest, OtherReadFailuresAreReportedWithTheLineAndTheFolderStays)
{
    tree.folder("broken/inner");
    tree.folder("fine/inner");
    const QString broken = tree.at("broken/");
    int calls = 0;
    // Opening succeeds, listing its sub-folders fails with an input/output error.
    reader.fault = [&](const QString& folder) { return folder == broken && ++calls == 2 ? EIO : 0; };
    QStringList folders{tree.at("")};
    scanner.addSubFolders(folders, true);
    QStringList found = relative(folders);
    found.sort();
    EXPECT_EQ(found, (QStringList{"", "broken/", "fine/", "fine/inner/"}));
    ASSERT_EQ(desktop.messages.size(), 1u);
    const QString report = desktop.messages[0].text;
    EXPECT_TRUE(report.contains("in Corvasin2021/08/31.AddFolder.GetSubDirectories2016 at line 118")) << report.toStdString();
    EXPECT_TRUE(report.contains(tree.at("broken"))) << "the report names the folder";
}

TEST_F(ScanTest, FilesystemRootIsScannedWithoutADoubledSeparator)
{
    QStringList folders{"/"};
    scanner.addSubFolders(folders, false);
    EXPECT_EQ(folders.first(), "/");
    EXPECT_TRUE(folders.contains("/tmp/")) << folders.join(" ").toStdString();
    EXPECT_TRUE(folders.contains("/usr/"));
}

TEST_F(ScanTest, WindowEventsRunDuringTheScan)
{
    for (int i = 0; i < 5; ++i)
        tree.folder(QString("f%1/g").arg(i));
    bool timerRan = false;
    bool scanReturned = false;
    QTimer::singleShot(0, [&] { timerRan = !scanReturned; });
    QStringList folders{tree.at("")};
    scanner.addSubFolders(folders, true);
    scanReturned = true;
    EXPECT_TRUE(timerRan) << "a pending timer fires inside the scan";
    // Once per folder opened, per sub-folder looked at and per folder added.
    EXPECT_GE(desktop.pumps, 11 + 10 + 10);
}
}  // namespace
