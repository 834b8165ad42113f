// "Add All PSD File(s) In Folder": the prompt and the picker with the remembered answers, the
// pattern built from the typed extension, the busy state while the tree is scanned, and how a
// failure of the scan is reported.
#include "AddingFixture.h"

#include "platform/Settings.h"

#include <QSet>
#include <cerrno>

namespace {
const QString ExtensionPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";

class AddAll : public AddingFixture {
protected:
    void SetUp() override
    {
        AddingFixture::SetUp();
        top = native(files.folder("docs"));
        files.file("docs/a.psd");
        files.file("docs/B.PSD");
        files.file("docs/notes.txt");
        files.file("docs/~temp.psd");
        files.file("docs/.hidden.psd");
        files.file("docs/sub/c.psd");
        files.file("docs/sub/deep/d.psd");
    }
    void clickAddAll(const QString& extension, const QString& folder)
    {
        desktop.promptAnswers.push_back(extension);
        desktop.folderAnswers.push_back(folder);
        app.adder().addFolderFiles(nullptr);
    }
    QString inTop(const QString& relative) const { return native(top + "/" + relative); }
    QString top;
};

TEST_F(AddAll, FirstUseOffersPsdAndNoFolderThenListsTheTreeLevelByLevelAndRemembersBoth)
{
    list().append("/before.psd");
    clickAddAll("psd", top);

    ASSERT_EQ(desktop.prompts.size(), 1u);
    EXPECT_EQ(desktop.prompts[0].prompt, ExtensionPrompt);
    EXPECT_EQ(desktop.prompts[0].title, ApplicationTitle());
    EXPECT_EQ(desktop.prompts[0].preset, "psd");
    ASSERT_EQ(desktop.folderRequests.size(), 1u);
    EXPECT_EQ(desktop.folderRequests[0].prompt, "Please select folder:");
    EXPECT_EQ(desktop.folderRequests[0].initialFolder, "");

    // Matching ignores case; "~" names and hidden files stay out; the top folder's files (in
    // the file system's order) come before the sub-folder's, and those before the deeper one's.
    const QStringList texts = list().paths();
    ASSERT_EQ(texts.size(), 5) << texts.join("\n").toStdString();
    EXPECT_EQ(texts[0], "/before.psd");
    EXPECT_EQ((QSet<QString>{texts[1], texts[2]}), (QSet<QString>{inTop("a.psd"), inTop("B.PSD")}));
    EXPECT_EQ(texts[3], inTop("sub/c.psd"));
    EXPECT_EQ(texts[4], inTop("sub/deep/d.psd"));

    EXPECT_EQ(ReadSetting(SettingsKey::ScanExtension, "?"), "psd");
    EXPECT_EQ(ReadSetting(SettingsKey::LastScannedFolder, "?"), top);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AddAll, TheNextClickOffersTheRememberedExtensionAndFolder)
{
    clickAddAll("TXT", top);
    EXPECT_EQ(list().paths(), QStringList{inTop("notes.txt")});
    clickAddAll("psd", "");
    ASSERT_EQ(desktop.prompts.size(), 2u);
    EXPECT_EQ(desktop.prompts[1].preset, "TXT");
    ASSERT_EQ(desktop.folderRequests.size(), 2u);
    EXPECT_EQ(desktop.folderRequests[1].initialFolder, top);
}

TEST_F(AddAll, TheTypedExtensionMakesThePatternAsTyped)
{
    struct Case {
        const char* typed;
        QStringList expected;  // sorted
    };
    const std::vector<Case> cases{
        {"TXT", {inTop("notes.txt")}},
        {"*", {inTop("B.PSD"), inTop("a.psd"), inTop("notes.txt"), inTop("sub/c.psd"), inTop("sub/deep/d.psd")}},
        {".psd", {}},  // the pattern "*..psd" matches no ordinary name
        {"ps?", {inTop("B.PSD"), inTop("a.psd"), inTop("sub/c.psd"), inTop("sub/deep/d.psd")}},
    };
    for (const Case& c : cases) {
        list().clear();
        clickAddAll(c.typed, top);
        QStringList texts = list().paths();
        texts.sort();
        EXPECT_EQ(texts, c.expected) << c.typed;
        EXPECT_EQ(ReadSetting(SettingsKey::ScanExtension, "?"), c.typed);
    }
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AddAll, CancellingThePromptOrThePickerAddsNothingAndKeepsWhatWasRemembered)
{
    WriteSetting(SettingsKey::ScanExtension, "tif");
    WriteSetting(SettingsKey::LastScannedFolder, "/earlier");
    list().append("/kept.psd");

    // An emptied answer is a cancel: no picker, the extension stays.
    desktop.promptAnswers.push_back("");
    app.adder().addFolderFiles(nullptr);
    EXPECT_TRUE(desktop.folderRequests.empty());
    EXPECT_EQ(ReadSetting(SettingsKey::ScanExtension, "?"), "tif");

    // A cancelled picker: the new extension is kept, the folder is not.
    clickAddAll("psd", "");
    ASSERT_EQ(desktop.folderRequests.size(), 1u);
    EXPECT_EQ(desktop.folderRequests[0].initialFolder, "/earlier");
    EXPECT_EQ(ReadSetting(SettingsKey::ScanExtension, "?"), "psd");
    EXPECT_EQ(ReadSetting(SettingsKey::LastScannedFolder, "?"), "/earlier");

    EXPECT_EQ(list().paths(), QStringList{"/kept.psd"});
    EXPECT_FALSE(busy());
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(desktop.unscripted, 0);
}

TEST_F(AddAll, TheSameFolderTwiceListsEveryFileTwice)
{
    clickAddAll("txt", top);
    clickAddAll("txt", top);
    EXPECT_EQ(list().paths(), (QStringList{inTop("notes.txt"), inTop("notes.txt")}));
}

TEST_F(AddAll, DuringTheScanTheProgramIsBusyAndRemovalAndClearingAreRefused)
{
    list().append("/one.psd");
    list().append("/two.psd");
    int pumpsDuringScan = 0;
    int busySeen = 0;
    desktop.onPump = [&] {
        ++pumpsDuringScan;
        if (busy())
            ++busySeen;
        app.editor().removeSelected(0);
        app.editor().clear();
    };
    clickAddAll("txt", top);
    desktop.onPump = nullptr;

    EXPECT_GT(pumpsDuringScan, 0);
    EXPECT_EQ(busySeen, pumpsDuringScan);
    EXPECT_EQ(list().paths(), (QStringList{"/one.psd", "/two.psd", inTop("notes.txt")}));
    EXPECT_FALSE(busy());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AddAll, AFolderThatFailsToBeListedIsReportedAtTheScansLineAndThePointerComesBack)
{
    const QString broken = inTop("sub");
    folders.fault = [broken](const QString& folder) {
        return QDir::cleanPath(folder) == QDir::cleanPath(broken) ? EIO : 0;
    };
    clickAddAll("psd", top);

    bool reportedAtListingLine = false;
    for (const auto& report : reports()) {
        if (report.text.contains("in Velloran2021/08/31.Form1.PushButton4_Click at line 122"))
            reportedAtListingLine = true;
    }
    EXPECT_TRUE(reportedAtListingLine) << desktop.messageTexts().join("\n---\n").toStdString();
    // The readable folders still gave their files.
    EXPECT_TRUE(list().paths().contains(inTop("a.psd")));
    EXPECT_FALSE(busy());
}
}  // namespace
