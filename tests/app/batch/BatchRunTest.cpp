// "Start Converting" on the real window with the real converter: one PDF per input at the derived
// path, the exact command, the bar per file, the closing message and the converter gone after.
#include "BatchRunFixture.h"

#include "input/FileListModel.h"
#include "support/TinyPsd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The four names cover the derivation: an upper-case suffix, an inner dot where only the last
// suffix is replaced, a name that is only ".psd" and becomes ".psd.pdf", and a plain name.
TEST_F(BatchRunFixture, BesideInputsEveryDocumentGetsItsPdfWithTheDerivedName)
{
    const QStringList inputs{document("photos/Cat.PSD"), document("photos/deep/a.b.psd"),
                             document("photos/deep/deeper/.psd"), document("other/plain.psd")};
    list(inputs);
    besideInputs();

    struct Seen {
        QString text;
        double value;
    };
    std::vector<Seen> seen;
    // Records each new "Processing: " text once, together with the bar value at that moment, and
    // checks that the program reports busy whenever events are pumped.
    desktop.onPump = [&] {
        const QString text = progress().text();
        if (text.startsWith("Processing: ") && (seen.empty() || seen.back().text != text))
            seen.push_back({text, progress().value()});
        EXPECT_TRUE(busy());
    };
    pressStart();

    const QStringList expected{tree.at("photos/Cat.pdf"), tree.at("photos/deep/a.b.pdf"),
                               tree.at("photos/deep/deeper/.psd.pdf"), tree.at("other/plain.pdf")};
    for (const QString& pdf : expected)
        EXPECT_TRUE(IsValidPdf(pdf)) << pdf.toStdString();
    ASSERT_EQ(seen.size(), 4u);
    const QStringList names{"Cat.PSD", "a.b.psd", ".psd", "plain.psd"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].text, "Processing: " + names[int(i)]);
        // The bar steps 100 / 4 = 25 per file while that file's name is shown: 25 for Cat.PSD, up
        // to 100 for plain.psd.
        EXPECT_DOUBLE_EQ(seen[i].value, 25.0 * double(i + 1));
    }
    ASSERT_EQ(commands.size(), 4u);
    // The program and both paths are quoted, while the words -out, pdf and -o stay bare.
    EXPECT_EQ(commands[0].commandLine(),
              "\"" + converterPath() + "\" -out pdf -o \"" + expected[0] + "\" \"" + inputs[0] + "\"");
    EXPECT_EQ(commands[0].arguments, (QStringList{"-out", "pdf", "-o", expected[0], inputs[0]}));

    EXPECT_EQ(desktop.messageTexts(), QStringList{"Done."});
    EXPECT_EQ(desktop.messages[0].title, "Velloran");
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::None);
    EXPECT_FALSE(QFileInfo::exists(converterPath())) << "the converter is removed after the run";
    EXPECT_EQ(entries().paths(), inputs) << "the list is left as it was";
    // After the run the bar is back to its idle text and zero.
    EXPECT_EQ(progress().text(), "Progress Bar");
    EXPECT_EQ(progress().value(), 0);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(running());
}

TEST_F(BatchRunFixture, IntoOneFolderTheTypedFolderIsUsedWithASingleSeparator)
{
    const QString out = tree.folder("out");
    struct Case {
        QString folderText;
    } cases[] = {{out + "/"}, {out}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderText.toStdString());
        // Each case starts from an empty list, no old result and no recorded command, so the
        // second case cannot pass on the first one's output.
        entries().clear();
        QFile::remove(tree.at("out/cat.pdf"));
        commands.clear();
        list({document("in/cat.psd")});
        intoFolder(c.folderText);
        pressStart();
        EXPECT_TRUE(IsValidPdf(tree.at("out/cat.pdf")));
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].arguments[3], out + "/cat.pdf");
    }
}

TEST_F(BatchRunFixture, TheFileSystemRootServesAsOutputFolder)
{
    // The name is built from the tree's own folder name, so the file written at the root belongs
    // to this run; it is removed at the end.
    const QString name = QFileInfo(tree.path()).fileName() + "-root-output";
    list({document(name + ".psd")});
    intoFolder("/");
    pressStart();
    // With "/" as the folder the result path has one slash, not two.
    const QString pdf = "/" + name + ".pdf";
    EXPECT_TRUE(IsValidPdf(pdf));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].arguments[3], pdf);
    QFile::remove(pdf);
}

TEST_F(BatchRunFixture, SameOutputTwiceKeepsTheLaterEntrysResultAndAReadOnlyOlderResultIsReplaced)
{
    tree.file("one/shot.psd", TinyRgbPsd(2, 2, 255, 0, 0));
    tree.file("two/shot.psd", TinyRgbPsd(7, 5, 0, 0, 255));
    const QString old = tree.file("out/shot.pdf", "an older result");
    // The older result is read-only for its owner, yet the run must still replace it.
    QFile::setPermissions(old, QFileDevice::ReadOwner);
    list({tree.at("one/shot.psd"), tree.at("two/shot.psd")});
    intoFolder(tree.at("out"));
    pressStart();
    EXPECT_EQ(desktop.messageTexts(), QStringList{"Done."});
    QFile pdf(old);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // Both entries map to out/shot.pdf, and the second document is 7 wide, so "/Width 7" shows the
    // later entry's conversion is the one that stays.
    EXPECT_TRUE(bytes.contains("/Width 7")) << "the later entry's document wins";
}

// Three presses in a row: an empty list is refused, a missing folder is refused when results go
// into it, and the same text is ignored beside the inputs. Only the third press runs, so there is
// one command.
TEST_F(BatchRunFixture, PreChecksRefuseWithTheirMessagesAndLeaveNothingBusy)
{
    // An empty list.
    besideInputs();
    pressStart();
    // A folder box that names no folder, results into that folder.
    list({document("a.psd")});
    intoFolder(tree.at("missing"));
    pressStart();
    // The same box is fine when results go beside the inputs.
    besideInputs();
    pressStart();
    EXPECT_EQ(desktop.messageTexts(),
              (QStringList{"No files added.",
                           "Folder does not exist. Please select another folder.\n\"" + tree.at("missing") + "\"",
                           "Done."}));
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_FALSE(running());
    EXPECT_FALSE(busy());
}

TEST_F(BatchRunFixture, AFolderBoxThatNamesNoFolderIsQuotedSoThatStraySpacesShow)
{
    // The box is used exactly as typed: a folder whose name ends in a space is a folder of its
    // own, and the message shows which text named no folder.
    tree.folder("out");
    tree.folder("spaced ");
    const QString designed = "Folder does not exist. Please select another folder.";
    // Each typed text is taken as it is. A leading or trailing space or a tab names another path,
    // "spaced" lacks the folder's trailing space, and empty text names nothing. Only "spaced " and
    // out with a slash exist.
    struct Case {
        QString typed;
        bool runs;
    } cases[] = {
        {tree.at("out") + " ", false},
        {" " + tree.at("out"), false},
        {tree.at("out") + "\t", false},
        {tree.at("spaced"), false},
        {QString(), false},
        {tree.at("spaced "), true},
        {tree.at("out") + "/", true},
    };
    list({document("a.psd")});
    for (const Case& c : cases) {
        // Cleared for each case so that every press is judged on its own single message.
        desktop.messages.clear();
        intoFolder(c.typed);
        pressStart();
        ASSERT_EQ(desktop.messages.size(), 1u) << c.typed.toStdString();
        if (c.runs)
            EXPECT_EQ(desktop.messages[0].text, "Done.") << c.typed.toStdString();
        else
            EXPECT_EQ(desktop.messages[0].text, designed + "\n\"" + c.typed + "\"") << c.typed.toStdString();
    }
    // The result went into the folder whose name ends in a space.
    EXPECT_TRUE(QFileInfo::exists(tree.at("spaced /a.pdf")));
}

TEST_F(BatchRunFixture, WithNeitherOptionSelectedTheRunDoesNotStart)
{
    list({document("a.psd")});
    // Both options off; the run must refuse before any converter starts.
    app->outputOptions().setChoice(false, false);  // a stored state may clear both
    pressStart();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.startsWith("Choose where the results go"));
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(QFileInfo::exists(tree.at("a.pdf")));
    EXPECT_FALSE(running());
}

TEST_F(BatchRunFixture, AFailingWidthQueryIsReportedAndThe32BitConverterDoesTheWork)
{
    // This resource is what the width-failure path falls back on; without it the test is skipped.
    if (!QFile::exists(":/CUSTOM/101"))
        GTEST_SKIP() << "this build carries no 32-bit converter (no 32-bit toolchain at build time)";
    // With the width query failing, an error message comes first and the run then still finishes
    // with "Done."
    desktop.widthFails = true;
    list({document("w.psd")});
    besideInputs();
    pressStart();
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_TRUE(desktop.messages[0].text.contains("PushButton2_Click at line 110"));
    EXPECT_EQ(desktop.messages[0].title, "Application Error");
    EXPECT_EQ(desktop.messages[1].text, "Done.");
    EXPECT_TRUE(IsValidPdf(tree.at("w.pdf")));
}
}  // namespace
