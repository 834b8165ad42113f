// The converter's private folder: created owner-only, tightened when too open, and refused when
// it could be controlled by someone else.

#include "ConversionTestSupport.h"
#include "conversion/PrivateFolder.h"
#include "platform/AppError.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class PrivateFolder : public ::testing::Test {
protected:
    TempTree tree;
    QString folder = tree.at("velloran-test");

    // The owner the folder must have; the effective user unless a test names another.
    std::optional<unsigned> expectedOwner;

    // Runs EnsurePrivateFolder and returns the error it threw; fails the test when it did not.
    AppError refusal()
    {
        try {
            EnsurePrivateFolder(folder, expectedOwner);
        } catch (const AppError& error) {
            return error;
        }
        ADD_FAILURE() << "the folder was accepted";
        return AppError(0, QString());
    }
};

}  // namespace

TEST_F(PrivateFolder, AMissingFolderIsCreatedForTheOwnerOnly)
{
    EnsurePrivateFolder(folder);

    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(PosixMode(folder), 0700);
}

TEST_F(PrivateFolder, AnOpenFolderOfTheOwnerIsTightened)
{
    for (int mode : {0777, 0755, 0750, 0500}) {
        tree.folder("velloran-test");
        SetPosixMode(folder, mode);

        EnsurePrivateFolder(folder);

        EXPECT_EQ(PosixMode(folder), 0700) << std::oct << mode;
    }
}

TEST_F(PrivateFolder, ASymbolicLinkIsRefusedEvenWhenItPointsAtAGoodFolder)
{
    const QString real = tree.folder("real");
    SetPosixMode(real, 0700);
    ASSERT_TRUE(QFile::link(real, folder));

    const AppError error = refusal();

    EXPECT_EQ(error.number(), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(error.description().contains(folder)) << error.what();
    EXPECT_TRUE(error.description().contains("symbolic link")) << error.what();
}

TEST_F(PrivateFolder, AFileInItsPlaceIsRefused)
{
    tree.file("velloran-test", "not a folder");

    const AppError error = refusal();

    EXPECT_EQ(error.number(), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(error.description().contains(folder)) << error.what();
    EXPECT_EQ(ReadBytes(folder), QByteArray("not a folder"));
}

TEST_F(PrivateFolder, AFolderOfAnotherAccountIsRefusedAndLeftAsItWas)
{
    tree.folder("velloran-test");
    SetPosixMode(folder, 0777);
    expectedOwner = ::geteuid() + 4242;

    const AppError error = refusal();

    EXPECT_EQ(error.number(), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(error.description().contains(folder)) << error.what();
    EXPECT_EQ(PosixMode(folder), 0777);
}

TEST_F(PrivateFolder, AFolderReallyOwnedBySomeoneElseIsRefused)
{
    tree.folder("velloran-test");
    const uid_t stranger = ::geteuid() + 4242;
    if (::chown(QFile::encodeName(folder).constData(), stranger, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "handing a folder to another account needs root";

    const AppError error = refusal();

    EXPECT_EQ(error.number(), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(error.description().contains(QString::number(stranger))) << error.what();
}

TEST_F(PrivateFolder, AMissingTemporaryFolderIsReported)
{
    folder = tree.at("no-such-temp/velloran-test");

    const AppError error = refusal();

    EXPECT_EQ(error.number(), ErrorNumber::PathNotFound);
    EXPECT_TRUE(error.description().contains(folder)) << error.what();
}
