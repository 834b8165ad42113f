// The path helpers that touch the disk: FileExists, IsFolder, DeleteFileQuiet, ForceDeleteFile.
// Deleting a read-only file goes through a file system that refuses it as Windows does, since
// this machine (root, POSIX) would delete it whatever the program did first.

#include "ConversionTestSupport.h"
#include "conversion/FileDeletion.h"
#include "platform/AppError.h"
#include "platform/PathHelpers.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"
#include "support/TestDoubles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct EntryCase {
    const char* name;
    QString path;
    bool exists;
    bool folder;
};

class DiskHelpers : public ::testing::Test {
protected:
    TempTree tree;
    ScriptedPlatform scripted;
    DiskFileOperations disk;
    ReadOnlyGuardingFiles guarded;
};

}  // namespace

TEST_F(DiskHelpers, FileExistsAndIsFolderTellEntriesApart)
{
    const QString file = tree.file("a.psd", "x");
    const QString folder = tree.folder("Photos");
    const QString fileLink = tree.at("link-to-file");
    const QString deadLink = tree.at("dead-link");
    ASSERT_TRUE(QFile::link(file, fileLink));
    ASSERT_TRUE(QFile::link(tree.at("nowhere"), deadLink));

    const std::vector<EntryCase> table = {
        {"file", file, true, false},
        {"folder", folder, true, true},
        {"folder with trailing separator", folder + "/", true, true},
        {"missing entry", tree.at("missing.psd"), false, false},
        {"missing folder on the way", tree.at("no/such/a.psd"), false, false},
        {"empty path", QString(), false, false},
        {"link to a file", fileLink, true, false},
        {"link to nothing", deadLink, false, false},
    };
    for (const EntryCase& c : table) {
        EXPECT_EQ(FileExists(c.path), c.exists) << c.name;
        EXPECT_EQ(IsFolder(c.path), c.folder) << c.name;
    }
}

TEST_F(DiskHelpers, DeleteFileQuietLetsEventsRunBeforeDeleting)
{
    const QString file = tree.file("out.pdf", "%PDF");
    bool presentAtPump = false;
    scripted.onPump = [&] { presentAtPump = FileExists(file); };

    DeleteFileQuiet(scripted, file, disk);

    EXPECT_EQ(scripted.pumps, 1);
    EXPECT_TRUE(presentAtPump);
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(DiskHelpers, DeleteFileQuietRemovesAReadOnlyFileWhereTheSystemRefusesTheFirstTry)
{
    const QString file = tree.file("locked.pdf", "%PDF");
    SetPosixMode(file, 0444);
    ASSERT_EQ(guarded.removeEntry(file), std::errc::permission_denied) << "the stand-in must refuse";
    guarded.removals = 0;

    DeleteFileQuiet(scripted, file, guarded);

    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(guarded.writeGrants, 1) << "the file was made writable before the second try";
    EXPECT_EQ(guarded.removals, 2);
}

TEST_F(DiskHelpers, DeleteFileQuietNeverRemovesAFolderAndSwallowsEveryFailure)
{
    // An empty folder is what a careless "remove" would take away.
    const QString emptyFolder = tree.folder("empty");
    const QString fullFolder = tree.folder("full");
    tree.file("full/keep.psd", "x");

    EXPECT_NO_THROW(DeleteFileQuiet(scripted, emptyFolder, disk));
    EXPECT_NO_THROW(DeleteFileQuiet(scripted, emptyFolder + "/", disk));
    EXPECT_NO_THROW(DeleteFileQuiet(scripted, fullFolder, disk));
    EXPECT_NO_THROW(DeleteFileQuiet(scripted, tree.at("missing.pdf"), disk));
    EXPECT_NO_THROW(DeleteFileQuiet(scripted, tree.at("no/such/folder.pdf"), disk));
    EXPECT_NO_THROW(DeleteFileQuiet(scripted, QString(), disk));

    EXPECT_TRUE(IsFolder(emptyFolder));
    EXPECT_TRUE(FileExists(fullFolder + "/keep.psd"));
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(DiskHelpers, DeletingALinkLeavesItsTargetAlone)
{
    const QString target = tree.file("target.psd", "keep me");
    const QString link = tree.at("link.psd");
    ASSERT_TRUE(QFile::link(target, link));

    DeleteFileQuiet(scripted, link, disk);

    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(target), QByteArray("keep me"));
}

TEST_F(DiskHelpers, ForceDeleteFileMakesAReadOnlyFileWritableThenDeletesIt)
{
    const QString file = tree.file("locked.pdf", "%PDF");
    SetPosixMode(file, 0444);
    ASSERT_EQ(guarded.removeEntry(file), std::errc::permission_denied) << "the stand-in must refuse";

    ForceDeleteFile(file, guarded);

    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(guarded.writeGrants, 1);
}

TEST_F(DiskHelpers, ForceDeleteFileDeletesALinkItselfAndLeavesItsReadOnlyTargetsRightsAlone)
{
    const QString target = tree.file("target.pdf", "keep me");
    SetPosixMode(target, 0444);
    const QString link = tree.at("link.pdf");
    ASSERT_TRUE(QFile::link(target, link));

    ForceDeleteFile(link, guarded);

    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(guarded.writeGrants, 0);
    EXPECT_EQ(PosixMode(target), 0444);
}

TEST_F(DiskHelpers, ForceDeleteFileReportsWhatWentWrongWithWhichFile)
{
    struct FailureCase {
        const char* name;
        QString path;
        int number;
    };
    const QString folder = tree.folder("Photos");
    const std::vector<FailureCase> table = {
        {"missing file", tree.at("missing.pdf"), ErrorNumber::FileNotFound},
        {"missing folder on the way", tree.at("no/such/a.pdf"), ErrorNumber::PathNotFound},
        {"a folder", folder, ErrorNumber::PathFileAccess},
    };
    for (const FailureCase& c : table) {
        try {
            ForceDeleteFile(c.path, disk);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), c.number) << c.name;
            EXPECT_TRUE(error.description().contains(c.path)) << c.name << ": " << error.what();
        }
    }
    EXPECT_TRUE(IsFolder(folder));
}
