// FolderScanner::addFolderFiles on real temporary trees, through a real list: which files are appended, in
// which order, with which path text, and what happens when parts of the tree cannot be read.
#include "ScanTestSupport.h"
#include "input/FileListModel.h"
#include "input/FolderScanner.h"

#include <QDir>
#include <QFile>
#include <cerrno>

namespace {
class AddFolder : public ScanTest {
protected:
    // Each call scans into a new, empty FileListModel, so two calls in one test never see each
    // other's entries. An empty `folder` means the top of the tree. The result has the tree prefix
    // taken off by relative().
    QStringList scan(const QString& pattern, const QString& folder = {})
    {
        FileListModel list;
        scanner.addFolderFiles(list, folder.isEmpty() ? tree.path() : folder, pattern);
        return relative(list.paths());
    }
};

TEST_F(AddFolder, FilesComeFolderByFolderInLevelOrder)
{
    // The six files sit at four depths: top.psd at 0, x.psd and y.psd at 1, xp.psd and yq.psd at
    // 2, and yqr.psd at 3. The x branch comes before the y branch at each level because "x" sorts
    // before "y".
    for (const char* f : {"top.psd", "x/x.psd", "y/y.psd", "x/p/xp.psd", "y/q/yq.psd", "y/q/r/yqr.psd"})
        tree.file(f);
    const QStringList entries = scan("*.psd");
    // Level by level; within a level, folder by folder in name order, and the second level follows
    // the order of its parents on the first.
    EXPECT_EQ(entries, QStringList({"top.psd", "x/x.psd", "y/y.psd", "x/p/xp.psd", "y/q/yq.psd", "y/q/r/yqr.psd"}))
        << entries.join(" ").toStdString();
}

TEST_F(AddFolder, NamesHiddenFilesAndPatternsDecideWhatIsListed)
{
    // Each row names a path under the tree and says whether it must appear once or not at all,
    // first with "*.psd" and then with "*.*".
    struct File {
        QString path;
        bool listedAsPsd;  // with "*.psd"
        bool listedAsAll;  // with "*.*"
    } files[] = {
        {"a.psd", true, true},
        {"UPPER.PSD", true, true},
        {"notes.txt", false, true},
        {"README", false, true},
        {"~temp.psd", false, false},
        {".hidden.psd", false, false},
        {QString::fromUtf8("Ünïcødé.psd"), true, true},
        {QString::fromUtf8("日本語.psd"), true, true},
        {"question?.psd", true, true},  // file names are not judged, only folder names
        {".hidden-folder/in-hidden.psd", true, true},
        {"~folder/in-tilde.psd", true, true},  // only file names beginning with "~" count
        {"what?/skipped.psd", false, false},
        {QString("ctl") + QChar(0x85) + "/skipped.psd", false, false},
    };
    for (const File& f : files)
        tree.file(f.path);
    // "folder.psd" matches "*.psd" by name. If folders were listed, the count of 7 below would
    // become 8.
    tree.folder("folder.psd");  // a folder is never an entry

    const QStringList psd = scan("*.psd");
    const QStringList all = scan("*.*");
    for (const File& f : files) {
        // count() is used rather than contains(), so a path listed twice fails just as a missing
        // one does.
        EXPECT_EQ(psd.count(f.path), f.listedAsPsd ? 1 : 0) << f.path.toStdString();
        EXPECT_EQ(all.count(f.path), f.listedAsAll ? 1 : 0) << f.path.toStdString();
    }
    // The psd rows marked true are a.psd, UPPER.PSD, the two non-Latin names, question?.psd and
    // the two files under "." and "~" folders, which makes 7. Adding notes.txt and README gives 9
    // for "*.*".
    EXPECT_EQ(psd.size(), 7);
    EXPECT_EQ(all.size(), 9);
    EXPECT_TRUE(scan("*..psd").isEmpty()) << "typing .psd matches no ordinary name";
    // Names and folders that are left out are skipped without any message.
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AddFolder, EmptyFoldersAndAFolderWithoutSubFoldersGiveOnlyWhatTheyHold)
{
    tree.folder("empty/deeper");
    // "empty" holds only a sub-folder that holds nothing, so walking down still yields no file.
    EXPECT_TRUE(scan("*.*", tree.at("empty")).isEmpty());
    tree.file("flat/one.psd");
    tree.file("flat/two.psd");
    QStringList flat = scan("*.*", tree.at("flat"));
    // Only membership is checked here, not the order within a folder.
    flat.sort();
    EXPECT_EQ(flat, (QStringList{"flat/one.psd", "flat/two.psd"}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AddFolder, LinkLoopsEndAndEveryFileIsListedOnce)
{
    tree.file("a/a.psd");
    tree.file("a/b/b.psd");
    // "loop" inside a/b points back at the top and "again" points at "a", so "a" can be reached
    // two ways. Each file must still appear only once.
    ASSERT_TRUE(QFile::link(tree.path(), tree.at("a/b/loop")));
    ASSERT_TRUE(QFile::link(tree.at("a"), tree.at("again")));
    QStringList entries = scan("*.psd");
    ASSERT_EQ(entries.size(), 2) << entries.join(" ").toStdString();
    // Only the endings are checked, so the test passes whichever of the two routes, "a" or
    // "again", the scan keeps.
    EXPECT_TRUE(entries[0].endsWith("a.psd"));
    EXPECT_TRUE(entries[1].endsWith("/b/b.psd"));
}

TEST_F(AddFolder, UnreadableSubFolderIsDroppedWithItsFilesAndUnreadableChoiceGivesNothing)
{
    tree.file("ok.psd");
    tree.file("locked/l.psd");
    tree.file("locked/inner/li.psd");
    tree.file("open/o.psd");
    const QString locked = tree.at("locked/");
    // The fault is keyed on the path with a trailing "/", the form the reader is asked with.
    // "inner" is never faulted, but li.psd is lost too because the walk never gets below "locked".
    reader.fault = [&](const QString& folder) { return folder == locked ? EACCES : 0; };
    QStringList entries = scan("*.psd");
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"ok.psd", "open/o.psd"}));

    const QString top = tree.path() + "/";
    // When the chosen folder itself fails, the result is an empty list, again with no message.
    reader.fault = [&](const QString& folder) { return folder == top ? EACCES : 0; };
    EXPECT_TRUE(scan("*.psd").isEmpty());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AddFolder, FolderWhoseFilesCannotBeListedRaisesLine122AfterTheOthersAreAppended)
{
    tree.file("first.psd");
    tree.file("bad/b.psd");
    tree.file("good/g.psd");
    const QString bad = tree.at("bad");
    // Opening and listing sub-folders work; listing its files fails with an input/output error.
    reader.fault = [&](const QString& folder) {
        // Both spellings of the bad folder are counted. Only the third read fails, which comes
        // after opening it and listing its sub-folders.
        static int calls = 0;
        return (folder == bad || folder == bad + "/") && ++calls == 3 ? EIO : 0;
    };
    FileListModel list;
    try {
        scanner.addFolderFiles(list, tree.path(), "*.psd");
        // Reaching this line means addFolderFiles returned normally, which counts as a failure.
        FAIL() << "the failure must reach the caller";
    } catch (const FolderScanError& failure) {
        // The line and the number are pinned exactly, so the error must keep both values.
        EXPECT_EQ(failure.line(), 122);
        EXPECT_EQ(failure.number(), 75);
        EXPECT_TRUE(failure.description().contains(bad)) << failure.description().toStdString();
        EXPECT_TRUE(failure.description().contains("try again")) << "it says what to do";
    }
    QStringList entries = relative(list.paths());
    entries.sort();
    // Files appended before the error stay in the list. good/g.psd is among them, so the other
    // folders were handled before the error was raised.
    EXPECT_EQ(entries, (QStringList{"first.psd", "good/g.psd"}));
    EXPECT_TRUE(desktop.messages.empty()) << "the caller's trap reports it, not the scan";
}

TEST_F(AddFolder, FilesystemRootGivesPathsWithASingleSeparator)
{
    tree.file("inside/marker.velloranroot");
    const QString chain = tree.path() + "/";
    // Only the folders on the way down to the tree may be read, so the scan stays small.
    reader.fault = [&](const QString& folder) {
        // cleanPath drops a trailing "/", so one is added back before the comparisons. The allowed
        // folders are the root, every ancestor of the tree (for a tree at /tmp/t/, "/tmp/" passes
        // because the chain starts with it) and the tree with everything below it. Any other
        // folder fails with EACCES and is dropped.
        QString plain = QDir::cleanPath(folder);
        if (!plain.endsWith('/'))
            plain += '/';
        return plain == "/" || chain.startsWith(plain) || plain.startsWith(chain) ? 0 : EACCES;
    };
    FileListModel list;
    scanner.addFolderFiles(list, "/", "*.velloranroot");
    // tree.at() joins parts with a single "/", so a path that began with "//" would not match.
    EXPECT_EQ(list.paths(), QStringList{tree.at("inside/marker.velloranroot")});
}

TEST_F(AddFolder, SameFolderTwiceListsEveryFileTwice)
{
    tree.file("one.psd");
    FileListModel list;
    scanner.addFolderFiles(list, tree.path(), "*.psd");
    scanner.addFolderFiles(list, tree.path(), "*.psd");
    // Neither the scanner nor the list removes duplicates across calls.
    EXPECT_EQ(list.paths(), (QStringList{tree.at("one.psd"), tree.at("one.psd")}));
}
}  // namespace
