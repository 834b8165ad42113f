// Start-up: the caption, the list's column, the pointer file, the occasional home page, and the
// output choice restored from the store by its default and Boolean rules.
#include "editing/SampleFiles.h"
#include "input/FileListView.h"
#include "platform/Platform.h"
#include "platform/ScriptedPlatform.h"
#include "shell/ApplicationIdentity.h"
#include "shell/Form1.h"
#include "shell/Settings.h"
#include "support/TempTree.h"

#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {
// Each test gets an emptied store and a temporary folder as the application folder, where the
// cursor file and the Samples folder are placed. The scripted platform reports a fixed desktop
// path. Members are built in declaration order, so desktop exists before use installs it, and use
// is destroyed first.
class FormLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsStore();
        SetApplicationFolder(tree.path());
        desktop.desktop = "/home/user/Desktop";
    }
    // Clears the application folder so that later tests do not look in the removed temporary tree.
    void TearDown() override { SetApplicationFolder(QString()); }
    TempTree tree;
    ScriptedPlatform desktop;
    ScopedPlatform use{desktop};
};

TEST_F(FormLoad, EmptyStoreGivesDesktopFolderFirstOptionAndTheColumn)
{
    Form1 form;
    form.Form_Load();
    EXPECT_EQ(form.windowTitle(), "Velloran");
    EXPECT_EQ(ApplicationTitle(), "Velloran") << "a name without a blank keeps its whole name";
    ASSERT_EQ(form.ListView1()->columnCount(), 1);
    EXPECT_EQ(form.ListView1()->headerItem()->text(0), "PSD File(s)");
    // 7000 twips divided by 15 is 466.67, which rounds to 467 pixels.
    EXPECT_EQ(form.ListView1()->columnWidth(0), 467);  // 7000 twips
    // The desktop path gains a trailing separator and, as a later check shows, is also written
    // back to the store.
    EXPECT_EQ(form.Text1()->text(), "/home/user/Desktop/");
    EXPECT_TRUE(form.Option1()->isChecked());
    EXPECT_FALSE(form.Option2()->isChecked());
    EXPECT_TRUE(form.Frame4()->isEnabled());
    EXPECT_EQ(ReadSetting(SettingsKey::Text1, "?"), "/home/user/Desktop/");
    EXPECT_FALSE(form.HasMouseIcon()) << "no HAND-M.CUR in the application folder";
    EXPECT_TRUE(desktop.messages.empty());
}

// Each case writes both stored texts, starts a fresh window and checks which option ends up
// checked, whether the folder frame is enabled, and how many reports were raised.
TEST_F(FormLoad, StoredOptionsAreRestoredByTheBooleanRules)
{
    struct Case {
        const char* option1;
        const char* option2;
        bool selected1, selected2, frameEnabled;
        int reports;
    } cases[] = {
        {"False", "True", false, true, false, 0},
        {"True", "False", true, false, true, 0},
        {"-1", "0", true, false, true, 0},
        {"True", "True", false, true, false, 0},   // the later one wins in one frame
        {"False", "False", false, false, false, 0},
        {"yes", "False", true, false, true, 1},    // fails to convert: reported, designed state kept
    };
    // When both texts convert to true, the second option is applied last and, because the two
    // share a frame, unchecks the first. A text that does not convert, such as yes, leaves the
    // designed state and raises exactly one report.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option1) + "/" + c.option2);
        ResetSettingsStore();
        WriteSetting(SettingsKey::Option1, c.option1);
        WriteSetting(SettingsKey::Option2, c.option2);
        // Messages accumulate on the shared platform, so they are cleared for each case before
        // counting.
        desktop.messages.clear();
        Form1 form;
        form.Form_Load();
        EXPECT_EQ(form.Option1()->isChecked(), c.selected1);
        EXPECT_EQ(form.Option2()->isChecked(), c.selected2);
        EXPECT_EQ(form.Frame4()->isEnabled(), c.frameEnabled);
        ASSERT_EQ(static_cast<int>(desktop.messages.size()), c.reports);
        if (c.reports)
            EXPECT_TRUE(desktop.messages[0].text.contains("Form_Load at line 138"));
    }
}

// In the first half, a stored empty folder text is kept instead of being replaced by the desktop
// path, with no report. In the second half, nothing is stored and no desktop path is known, so the
// box stays empty and exactly one report is raised. The inner block destroys the first window
// before the store is reset.
TEST_F(FormLoad, StoredEmptyFolderStaysEmptyUnknownDesktopIsReportedAtLine136)
{
    WriteSetting(SettingsKey::Text1, "");
    {
        Form1 form;
        form.Form_Load();
        EXPECT_EQ(form.Text1()->text(), "");
        EXPECT_TRUE(desktop.messages.empty());
    }
    ResetSettingsStore();
    desktop.desktop.clear();
    Form1 form;
    form.Form_Load();
    EXPECT_EQ(form.Text1()->text(), "");
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains("in Velloran2021/08/31.Form1.Form_Load at line 136"));
}

TEST_F(FormLoad, HandCursorFileBecomesTheMouseIcon)
{
    // VELLORAN_BIN_DIR is pasted into the literal at compile time, so a real cursor file from the
    // build output is copied into the application folder.
    QFile::copy(QStringLiteral(VELLORAN_BIN_DIR "/HAND-M.CUR"), tree.at("HAND-M.CUR"));
    Form1 form;
    form.Form_Load();
    EXPECT_TRUE(form.HasMouseIcon());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(FormLoad, BrokenCursorFileIsReportedAtLine104AndStartUpGoesOn)
{
    // A cursor file that cannot be read is reported once, and the remaining start-up steps still
    // run, which the title check confirms.
    tree.file("HAND-M.CUR", "not a cursor");
    Form1 form;
    form.Form_Load();
    EXPECT_FALSE(form.HasMouseIcon());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains("at line 104"));
    EXPECT_EQ(form.windowTitle(), "Velloran");
}

// Each case queues one random draw for the scripted platform. The cases bracket the opening range:
// 0.06 and 0.0699 open the page, while 0.05999 and 0.07 do not, so the lower bound is included and
// the upper bound excluded.
TEST_F(FormLoad, HomePageOpensOnlyOnTheDrawOfSeven)
{
    struct Case {
        double draw;
        bool opens;
    } cases[] = {{0.06, true}, {0.0699, true}, {0.05999, false}, {0.07, false}, {0.0, false}, {0.99, false}};
    for (const Case& c : cases) {
        desktop.openedUrls.clear();
        desktop.draws.push_back(c.draw);
        Form1 form;
        form.Form_Load();
        EXPECT_EQ(desktop.openedUrls.size(), c.opens ? 1u : 0u) << c.draw;
    }
}

TEST_F(FormLoad, FirstStartRecordsTheSamplesAndLaterStartsLeaveTheRecordAlone)
{
    // The stored record holds the sample list in scrambled form; unscrambling it with the list key
    // gives back the one file's path.
    const QString poster = tree.file("Samples/poster.psd", "8BPS");
    {
        Form1 form;
        form.Form_Load();
    }
    const QString stored = ReadSetting(SettingsKey::Snapshot, QString());
    EXPECT_EQ(UnscrambleText(stored, SampleListKey), poster);

    // A non-empty record is kept as it is: a file added after the first start does not change the
    // stored text.
    tree.file("Samples/added-later.psd", "8BPS");
    Form1 form;
    form.Form_Load();
    EXPECT_EQ(ReadSetting(SettingsKey::Snapshot, QString()), stored);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(FormLoad, EmptySamplesFolderIsRecordedAgainAtTheNextStart)
{
    tree.folder("Samples");
    {
        Form1 form;
        form.Form_Load();
    }
    // The "<missing>" default tells an absent key apart from a stored empty text. An empty record
    // is written again at the next start once the folder holds a file.
    EXPECT_EQ(ReadSetting(SettingsKey::Snapshot, QString("<missing>")), "") << "recorded as empty";
    const QString page = tree.file("Samples/page.psd", "8BPS");
    Form1 form;
    form.Form_Load();
    EXPECT_EQ(UnscrambleText(ReadSetting(SettingsKey::Snapshot, QString()), SampleListKey), page);
}

TEST_F(FormLoad, ClosingTheWindowEndsTheProgramOnce)
{
    Form1 form;
    form.Form_Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The window accepts the close, and the scripted platform counts exactly one end-of-program
    // request.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(desktop.endProgramCalls, 1);
}

TEST(FormUnload, RealPlatformEndsTheProcessInTheMiddleOfAWait)
{
    // The threadsafe death-test style re-runs the test binary in a child process, so the block
    // starts with fresh Qt state. A zero timer closes the window while the loop pumps events, and
    // ending the program must exit the child with code 0 during that pump. If the loop runs its
    // full 5000 ms instead, the child prints a note and exits with 3, which fails the expected
    // code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Form1 form;
            form.show();
            // A handler waits in a nested loop, as the batch run does while the converter
            // works; the window is closed meanwhile, and the wait must never come to its end.
            QTimer::singleShot(0, &form, [&] { form.close(); });
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 5000)
                platform().pumpEvents();
            std::fputs("the wait ran to its end after the close\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A one-word name stays whole, and a three-word name loses its last word. In the long case the
// name has 50 characters; dropping the last word leaves 45, still over 40, so one more word goes
// and 39 remain.
TEST(ApplicationTitle, DropsTheLastWordThenShortensWordByWordBeyondForty)
{
    EXPECT_EQ(DeriveApplicationTitle("Velloran"), "Velloran");
    EXPECT_EQ(DeriveApplicationTitle("Velloran PDF Studio"), "Velloran PDF");
    const QString longName = "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota";  // 50 characters
    EXPECT_EQ(DeriveApplicationTitle(longName), "Alpha Beta Gamma Delta Epsilon Zeta Eta");
}
}  // namespace
