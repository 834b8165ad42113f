// Recording the Samples folder and loading it through the "Load Sample/Example Files" button:
// added once, deleted samples skipped, exact-case duplicate test, the question every time.
#include "editing/SampleFiles.h"
#include "input/FileListView.h"
#include "platform/ScriptedPlatform.h"
#include "shell/ApplicationIdentity.h"
#include "shell/Form1.h"
#include "shell/Settings.h"
#include "support/TempTree.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QString Question = "Would you like this software to open the folder where these sample files are "
                         "stored (so that you can view them before working with them)?";

class Samples : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsStore();
        SetApplicationFolder(tree.path());
        SetApplicationTitle();
    }
    void TearDown() override { SetApplicationFolder(QString()); }

    QString sample(const QString& name) { return tree.file("Samples/" + name, "8BPS"); }
    QStringList recorded() const
    {
        const QString stored = ReadSetting(SettingsKey::Snapshot, QString("<missing>"));
        return stored.isEmpty() ? QStringList() : UnscrambleText(stored, SampleListKey).split('|');
    }
    void clickLoad(Form1& form)
    {
        form.show();
        QTest::mouseClick(form.PushButton7(), Qt::LeftButton);
    }

    TempTree tree;
    ScriptedPlatform desktop;
    ScopedPlatform use{desktop};
};

TEST_F(Samples, RecordingStoresTheFullPathsScrambledAndAnEmptyFolderStoresEmpty)
{
    tree.folder("Samples");
    RecordSampleFiles();
    EXPECT_EQ(ReadSetting(SettingsKey::Snapshot, QString("<missing>")), "") << "recorded, but empty";

    const QStringList paths{sample("poster.psd"), sample("page.psd"), sample("notes.txt")};
    tree.file("Samples/inner/not-a-sample.psd");
    RecordSampleFiles();
    const QString stored = ReadSetting(SettingsKey::Snapshot, QString());
    EXPECT_FALSE(stored.contains("poster")) << "the stored value is scrambled";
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
    RecordSampleFiles();
    const QStringList order = recorded();
    Form1 form;
    desktop.questionAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    clickLoad(form);
    EXPECT_EQ(form.ListView1()->texts(), order);
    clickLoad(form);
    EXPECT_EQ(form.ListView1()->texts(), order);

    ASSERT_EQ(desktop.messages.size(), 2u);
    for (const auto& m : desktop.messages) {
        EXPECT_EQ(m.text, Question);
        EXPECT_EQ(m.title, ApplicationTitle());
        EXPECT_EQ(m.buttons, MessageButtons::YesNo);
        EXPECT_EQ(m.icon, MessageIcon::None);
    }
    ASSERT_EQ(desktop.openedFolders.size(), 1u) << "only the Yes opens the folder";
    EXPECT_EQ(desktop.openedFolders[0], tree.at("Samples/"));
}

TEST_F(Samples, DeletedSamplesAreSkippedAndLaterFilesAreNeverOffered)
{
    sample("one.psd");
    sample("two.psd");
    sample("three.psd");
    RecordSampleFiles();
    const QStringList order = recorded();
    QFile::remove(order[1]);
    sample("late.psd");
    Form1 form;
    clickLoad(form);
    EXPECT_EQ(form.ListView1()->texts(), (QStringList{order[0], order[2]}));
}

TEST_F(Samples, ListedPathCountsOnlyWhenItMatchesExactlyWithCase)
{
    const QString path = sample("poster.psd");
    RecordSampleFiles();
    Form1 form;
    form.ListView1()->add(tree.at("SAMPLES/poster.psd"));
    form.ListView1()->add(tree.at("Samples/Poster.psd"));
    EXPECT_FALSE(IsListed(*form.ListView1(), path));
    clickLoad(form);
    EXPECT_EQ(form.ListView1()->count(), 3);
    EXPECT_EQ(form.ListView1()->text(3), path);
    EXPECT_TRUE(IsListed(*form.ListView1(), path));
    FileListView empty;
    EXPECT_FALSE(IsListed(empty, path));
}

TEST_F(Samples, NothingRecordedAddsNothingButStillAsks)
{
    sample("poster.psd");  // present, but never recorded
    Form1 form;
    desktop.questionAnswers = {MessageAnswer::Yes};
    clickLoad(form);
    EXPECT_EQ(form.ListView1()->count(), 0);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, Question);
    EXPECT_EQ(desktop.openedFolders.size(), 1u);
}

TEST_F(Samples, SamplesMayBeLoadedWhileTheWindowIsBusy)
{
    sample("poster.psd");
    RecordSampleFiles();
    Form1 form;
    form.SetMousePointer(11);  // the hourglass of a running task
    clickLoad(form);
    EXPECT_EQ(form.ListView1()->count(), 1);
}
}  // namespace
