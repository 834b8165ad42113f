// Recording the Samples folder and loading it through the "Load Sample/Example Files" button:
// added once, deleted samples skipped, a record made where the program used to be renewed,
// exact-case duplicate test, the question every time.
#include "editing/SampleFiles.h"
#include "input/FileListModel.h"
#include "platform/ApplicationIdentity.h"
#include "platform/BusyState.h"
#include "platform/Settings.h"
#include "shell/AppContext.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// The text is compared exactly, so any change to its wording must be made here as well.
const QString Question = "Would you like this software to open the folder where these sample files are "
                         "stored (so that you can view them before working with them)?";

class Samples : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingsStore(); }

    // A sample holds only four signature bytes; the full path it returns is what the record is
    // expected to hold.
    QString sample(const QString& name) { return tree.file("Samples/" + name, "8BPS"); }
    QStringList recorded() const
    {
        const QString stored = ReadSetting(SettingsKey::SampleRecord, QString("<missing>"));
        // An empty stored value gives an empty list; splitting an empty text would give a list
        // holding one empty path instead.
        return stored.isEmpty() ? QStringList() : UnscrambleText(stored, SampleListKey).split('|');
    }
    void record() { app.samples().record(); }
    // "Load Sample/Example Files".
    void load() { app.samples().addToList(list(), nullptr); }
    FileListModel& list() { return app.fileList(); }

    TempTree tree;  // the program's folder
    ScriptedPlatform desktop;
    // tree is declared before app and members start up in declaration order, so the program folder
    // exists before AppContext receives its path.
    AppContext app{desktop, {.programFolder = tree.path()}};
};

TEST_F(Samples, RecordingStoresTheFullPathsScrambledAndAnEmptyFolderStoresEmpty)
{
    tree.folder("Samples");
    record();
    // The default passed here differs from "", so an empty result shows that something was stored.
    EXPECT_EQ(ReadSetting(SettingsKey::SampleRecord, QString("<missing>")), "") << "recorded, but empty";

    const QStringList paths{sample("poster.psd"), sample("page.psd"), sample("notes.txt")};
    // Files in subfolders are never recorded, while a non-PSD file directly inside Samples is.
    tree.file("Samples/inner/not-a-sample.psd");
    record();
    const QString stored = ReadSetting(SettingsKey::SampleRecord, QString());
    EXPECT_FALSE(stored.contains("poster")) << "the stored value is scrambled";
    // Both lists are sorted because the test does not fix the order in which the files are
    // recorded.
    QStringList got = recorded();
    got.sort();
    QStringList want = paths;
    want.sort();
    EXPECT_EQ(got, want);
}

TEST_F(Samples, LoadingTwiceAddsEachSampleOnceAndAsksEveryTime)
{
    sample("a.psd");
    sample("b.psd");
    record();
    const QStringList order = recorded();
    // The first question is answered No and the second Yes, so the folder may be opened only once.
    desktop.questionAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    load();
    EXPECT_EQ(list().paths(), order);
    // The second load finds every recorded path already listed and adds nothing.
    load();
    EXPECT_EQ(list().paths(), order);

    ASSERT_EQ(desktop.messages.size(), 2u);
    for (const auto& m : desktop.messages) {
        EXPECT_EQ(m.text, Question);
        EXPECT_EQ(m.title, ApplicationTitle());
        EXPECT_EQ(m.buttons, MessageButtons::YesNo);
        EXPECT_EQ(m.icon, MessageIcon::None);
    }
    ASSERT_EQ(desktop.openedFolders.size(), 1u) << "only the Yes opens the folder";
    // The folder opened is the program's Samples folder, with a trailing separator.
    EXPECT_EQ(desktop.openedFolders[0], tree.at("Samples/"));
}

TEST_F(Samples, DeletedSamplesAreSkippedAndLaterFilesAreNeverOffered)
{
    sample("one.psd");
    sample("two.psd");
    sample("three.psd");
    record();
    const QStringList order = recorded();
    // The second recorded sample is deleted, and late.psd appears after the record was made.
    QFile::remove(order[1]);
    sample("late.psd");
    load();
    EXPECT_EQ(list().paths(), (QStringList{order[0], order[2]}));
}

TEST_F(Samples, ARecordMadeWhereTheProgramUsedToBeIsRecordedAfreshFromItsSamplesFolder)
{
    // Recorded by an earlier copy of the program in a folder that is gone now.
    const QStringList elsewhere{tree.at("old-place/Samples/a.psd"), tree.at("old-place/Samples/b.psd")};
    // The record points at a folder that was never created, as if the program had been moved.
    WriteSetting(SettingsKey::SampleRecord, ScrambleText(elsewhere.join('|'), SampleListKey));

    // Nothing beside the program either: nothing is added, the record is renewed as empty (so
    // that the next start records again) and the question still comes.
    load();
    EXPECT_EQ(list().count(), 0);
    // The stale record is replaced by an empty one, not kept.
    EXPECT_EQ(ReadSetting(SettingsKey::SampleRecord, QString("<missing>")), "");
    EXPECT_EQ(desktop.messageTexts(), QStringList{Question});

    WriteSetting(SettingsKey::SampleRecord, ScrambleText(elsewhere.join('|'), SampleListKey));
    const QStringList here{sample("a.psd"), sample("b.psd")};
    load();
    QStringList added = list().paths();
    added.sort();
    EXPECT_EQ(added, here);
    // The renewed record is stored in the order the samples were added to the list.
    EXPECT_EQ(recorded(), list().paths()) << "the new record is stored, in the order loaded";
    EXPECT_EQ(desktop.messageTexts(), (QStringList{Question, Question}));
}

TEST_F(Samples, ListedPathCountsOnlyWhenItMatchesExactlyWithCase)
{
    const QString path = sample("poster.psd");
    record();
    // Both entries differ from the sample's path only in letter case, so neither counts as the
    // sample.
    list().append(tree.at("SAMPLES/poster.psd"));
    list().append(tree.at("Samples/Poster.psd"));
    EXPECT_FALSE(IsListed(list(), path));
    load();
    // The real path is added as a third entry, at index 2, next to the two near matches.
    EXPECT_EQ(list().count(), 3);
    EXPECT_EQ(list().path(2), path);
    EXPECT_TRUE(IsListed(list(), path));
    FileListModel empty;
    EXPECT_FALSE(IsListed(empty, path));
}

TEST_F(Samples, NothingRecordedAddsNothingButStillAsks)
{
    // With no record the load adds nothing, yet it still asks, and the Yes still opens the folder.
    sample("poster.psd");  // present, but never recorded
    desktop.questionAnswers = {MessageAnswer::Yes};
    load();
    EXPECT_EQ(list().count(), 0);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, Question);
    EXPECT_EQ(desktop.openedFolders.size(), 1u);
}

TEST_F(Samples, SamplesMayBeLoadedWhileTheWindowIsBusy)
{
    sample("poster.psd");
    record();
    // A busy window does not stop the samples from being added.
    app.busy().setBusy(true);  // a run or a scan is under way
    load();
    EXPECT_EQ(list().count(), 1);
}
}  // namespace
