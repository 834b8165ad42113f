// Two copies of the program converting for the same user at the same time share the converter in
// the private folder: the one that ends first leaves it to the other, both runs convert every
// file, and the one that ends last removes it.
#include "BatchRunFixture.h"

#include "conversion/ConverterLock.h"
#include "conversion/PrivateFolder.h"
#include "conversion/Provisioning.h"
#include "input/FileListModel.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
TEST_F(BatchRunFixture, ACopyThatEndsFirstLeavesTheConverterToTheOtherAndTheLastRemovesIt)
{
    // The other copy: its own objects and desktop, the same user and temporary folder.
    ScriptedPlatform otherDesktop;
    AppContext other(otherDesktop, {});
    const QStringList mine{document("mine/a.psd"), document("mine/b.psd"), document("mine/c.psd")};
    const QString theirs = document("theirs/x.psd");
    list(mine);
    besideInputs();
    other.fileList().append(theirs);
    other.outputOptions().setChoice(false, true);

    // While this copy waits on the converter for its first file, the other one runs from its
    // start to its end.
    bool otherRan = false;
    bool converterLeft = false;
    desktop.onPump = [&] {
        if (otherRan || commands.empty())
            return;
        otherRan = true;
        other.conversion().start(nullptr);
        converterLeft = QFileInfo::exists(converterPath());
    };
    pressStart();

    ASSERT_TRUE(otherRan);
    EXPECT_EQ(otherDesktop.messageTexts(), QStringList{"Done."});
    EXPECT_TRUE(IsValidPdf(tree.at("theirs/x.pdf")));
    EXPECT_TRUE(converterLeft) << "the copy that ended first removed the converter the other still needed";
    EXPECT_EQ(desktop.messageTexts(), QStringList{"Done."});
    for (const char* result : {"mine/a.pdf", "mine/b.pdf", "mine/c.pdf"})
        EXPECT_TRUE(IsValidPdf(tree.at(result))) << result;
    EXPECT_FALSE(QFileInfo::exists(converterPath())) << "the run that ends last removes it";
}

TEST_F(BatchRunFixture, AConverterThatACopyInAnotherProcessStillUsesIsLeftInPlace)
{
    if (QStandardPaths::findExecutable("flock").isEmpty())
        GTEST_SKIP() << "the flock command (util-linux) plays the other copy; it is not installed";
    const QString folder = ConverterFolder();
    EnsurePrivateFolder(folder);
    // The other copy holds its share of the lock until its standard input closes.
    QProcess otherCopy;
    otherCopy.start("/bin/sh", {"-c", "exec 9>>\"$1\" && flock -s 9 && echo held && read line", "sh",
                                folder + "/" + ConverterLock::fileName()});
    ASSERT_TRUE(otherCopy.waitForReadyRead(10000));
    ASSERT_EQ(otherCopy.readAllStandardOutput().trimmed(), "held");

    list({document("a.psd")});
    besideInputs();
    pressStart();
    EXPECT_EQ(desktop.messageTexts(), QStringList{"Done."});
    EXPECT_TRUE(IsValidPdf(tree.at("a.pdf")));
    EXPECT_TRUE(QFileInfo::exists(converterPath())) << "removed while another copy still used it";

    otherCopy.closeWriteChannel();
    ASSERT_TRUE(otherCopy.waitForFinished(10000));
    pressStart();
    EXPECT_EQ(desktop.messageTexts(), (QStringList{"Done.", "Done."}));
    EXPECT_FALSE(QFileInfo::exists(converterPath())) << "the last user removes it";
}
}  // namespace
