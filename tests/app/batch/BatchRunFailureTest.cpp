// A run in which files fail still ends with "Done.", names every failed file with the converter's
// reason, leaves the list as it was and never loses an older result or an input.
#include "BatchRunFixture.h"

#include "input/FileListModel.h"
#include "support/TinyPsd.h"

#include "conversion/Provisioning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Gives an empty array when the file cannot be opened, so a missing file fails the comparison
// instead of stopping the test.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Three entries with three outcomes: good.psd converts, corrupt.psd holds plain text and is
// rejected by the converter, and vanished.psd was never written. The message counts 2 of 3 and
// names each failure by its base name. The older corrupt.pdf keeps its bytes, so a failed
// conversion leaves an existing result alone.
TEST_F(BatchRunFixture, FailedFilesAreListedAfterDoneAndOlderResultsStay)
{
    const QString good = document("good.psd");
    const QString corrupt = tree.file("corrupt.psd", "this is no Photoshop document");
    const QString olderOfCorrupt = tree.file("corrupt.pdf", "older result");
    // tree.at only builds the path; no file is created.
    const QString vanished = tree.at("vanished.psd");
    const QStringList inputs{good, corrupt, vanished};
    list(inputs);
    besideInputs();
    pressStart();

    ASSERT_EQ(desktop.messages.size(), 1u);
    const QString message = desktop.messages[0].text;
    EXPECT_TRUE(message.startsWith("Done.\n\n2 of 3 files could not be converted:")) << message.toStdString();
    EXPECT_TRUE(message.contains("\ncorrupt.psd: not a Photoshop document")) << message.toStdString();
    EXPECT_TRUE(message.contains("\nvanished.psd: ")) << message.toStdString();
    EXPECT_FALSE(message.contains("good.psd"));
    EXPECT_TRUE(IsValidPdf(tree.at("good.pdf")));
    EXPECT_EQ(contentOf(olderOfCorrupt), "older result");
    EXPECT_FALSE(QFileInfo::exists(tree.at("vanished.pdf")));
    // Failures remove no entry, and the order stays the same.
    EXPECT_EQ(entries().paths(), inputs);
}

TEST_F(BatchRunFixture, AnOutputFolderThatCannotBeWrittenFailsEveryFile)
{
    // Even root cannot create files in /proc, so this stays a real refusal on any machine.
    list({document("x.psd"), document("y.psd")});
    // /proc/ exists, so the folder pre-check passes and each file fails during the run instead of
    // the run being refused.
    intoFolder("/proc/");
    pressStart();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.startsWith("Done.\n\n2 of 2 files could not be converted:"))
        << desktop.messages[0].text.toStdString();
}

TEST_F(BatchRunFixture, AConverterThatCannotStartFailsEveryFileWithItsReason)
{
    // The explicit length of 29 keeps the leading 0x7f byte plus the 28 characters of text. The
    // file starts like an ELF binary, so it is not run as a script.
    converters.standIn = QByteArray("\x7f" "ELF but not a program at all", 29);
    list({document("a.psd"), document("b.psd")});
    besideInputs();
    pressStart();
    ASSERT_EQ(desktop.messages.size(), 1u);
    const QString message = desktop.messages[0].text;
    EXPECT_TRUE(message.startsWith("Done.\n\n2 of 2 files could not be converted:")) << message.toStdString();
    // Each file makes its own start attempt and gets its own reason, hence exactly two.
    EXPECT_EQ(message.count("the converter could not be started"), 2) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tree.at("a.pdf")));
}

TEST_F(BatchRunFixture, AFullTemporaryFolderIsToldOnceAndNoFileBlamesAMissingProgram)
{
    FailingFileWriter fullDisk;  // writing the converter fails with "no space left on device"
    // The fixture's AppContext is replaced by one that writes through fullDisk. The
    // converterStarting connection is made again because the old one belonged to the discarded
    // object.
    app = std::make_unique<AppContext>(desktop,
                                       AppContext::Options{.converters = &converters, .fileOperations = &fullDisk});
    QObject::connect(&app->conversion(), &BatchConversion::converterStarting,
                     [this](const ConverterCommand& c) { commands.push_back(c); });
    list({document("a.psd"), document("b.psd"), document("c.psd")});
    besideInputs();
    pressStart();

    const QStringList shown = desktop.messageTexts();
    // One message explains the full disk and a second one closes the run, pointing back to the
    // first for all three files.
    ASSERT_EQ(shown.size(), 2) << shown.join("\n---\n").toStdString();
    EXPECT_TRUE(shown[0].contains(": the disk is full. Free some space on the disk that holds \"" + ConverterFolder() +
                                  "\", or set TMPDIR to a folder on another disk"))
        << shown[0].toStdString();
    // A count of 1 shows the disk-full reason is not repeated for each file.
    EXPECT_EQ(shown.join('\n').count("disk is full"), 1);
    EXPECT_TRUE(shown[1].startsWith("Done.\n\n3 of 3 files could not be converted: the converter could not be "
                                    "made ready, as the message before this one says."))
        << shown[1].toStdString();
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains("missing")) << text.toStdString();
        EXPECT_FALSE(text.contains("reinstall")) << text.toStdString();
    }
    EXPECT_TRUE(commands.empty()) << "no converter start was tried";
    // Only one write was tried, not one for each file.
    EXPECT_EQ(fullDisk.attempts, 1);
    EXPECT_FALSE(QFileInfo::exists(converterPath()));
    // No hidden .psdconvert* leftovers stay in the converter folder after the failed write.
    EXPECT_TRUE(QDir(ConverterFolder()).entryList({".psdconvert*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tree.at("a.pdf")));
    EXPECT_FALSE(busy());
    EXPECT_EQ(entries().count(), 3);
}

TEST_F(BatchRunFixture, AnInputThatWouldBeItsOwnResultIsSkippedAndKept)
{
    // Beside the inputs, this PDF's derived result path is the input itself, so the entry must be
    // skipped without being overwritten.
    const QString pdfInput = tree.file("already.pdf", "%PDF-1.4 the user's own document");
    list({pdfInput, document("fine.psd")});
    besideInputs();
    pressStart();
    EXPECT_EQ(contentOf(pdfInput), "%PDF-1.4 the user's own document");
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains("already.pdf: the result would replace the document itself"));
    EXPECT_TRUE(IsValidPdf(tree.at("fine.pdf")));
    // commands holds only converterStarting emissions, so 1 means only fine.psd reached the
    // converter.
    EXPECT_EQ(commands.size(), 1u) << "the converter never sees the skipped entry";
}

TEST_F(BatchRunFixture, AConverterThatClaimsSuccessWithoutOutputCountsAsFailed)
{
    // A script that exits 0 but writes nothing. Success is judged by the output file, not only by
    // the exit code, and the older PDF must survive.
    converters.standIn = "#!/bin/sh\nexit 0\n";
    const QString older = tree.file("quiet.pdf", "older result");
    list({document("quiet.psd")});
    besideInputs();
    pressStart();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains("quiet.psd: the converter reported success but wrote no PDF"));
    EXPECT_EQ(contentOf(older), "older result");
}
}  // namespace
