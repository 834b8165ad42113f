// Start-up: the caption, the list's column, the pointer file, the occasional home page, and the
// output choice restored from the store by its default and Boolean rules.
#include "editing/SampleFiles.h"
#include "platform/ApplicationIdentity.h"
#include "platform/QtPlatform.h"
#include "platform/Settings.h"
#include "shell/AppContext.h"
#include "shell/FileListView.h"
#include "shell/MainWindow.h"
#include "shell/StartUp.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {
// The fixture gives each test an emptied store and a fixed desktop path; start() runs one complete
// program start.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsStore();
        desktop.desktop = "/home/user/Desktop";
    }
    // A new start of the program: its objects and its window, started.
    struct Started {
        // app is declared before form, so the initializer list builds the context first and the
        // window receives a constructed one. StartUp runs in the body only once both exist.
        Started(ScriptedPlatform& desktop, const QString& programFolder)
            : app(desktop, {.programFolder = programFolder}), form(app)
        {
            StartUp(form, app);
        }
        AppContext app;
        MainWindow form;
    };
    // Returns a fresh context and window on each call. A result that is discarded is destroyed at
    // the end of its statement, leaving only what start-up wrote to the store.
    std::unique_ptr<Started> start() { return std::make_unique<Started>(desktop, tree.path()); }

    TempTree tree;  // the program's folder
    ScriptedPlatform desktop;
};

TEST_F(StartUpTest, EmptyStoreGivesDesktopFolderFirstOptionAndTheColumn)
{
    const auto started = start();
    MainWindow& form = started->form;
    EXPECT_EQ(form.windowTitle(), "Velloran");
    EXPECT_EQ(ApplicationTitle(), "Velloran") << "a name without a blank keeps its whole name";
    ASSERT_EQ(form.fileList()->model()->columnCount(), 1);
    EXPECT_EQ(form.fileList()->model()->headerData(0, Qt::Horizontal).toString(), "PSD File(s)");
    // 7000 twips divided by 15 is 466.67, which rounds to 467 pixels.
    EXPECT_EQ(form.fileList()->columnWidth(0), 467);  // 7000 twips
    // The desktop path, with a separator added, fills the box and is also written to the store.
    EXPECT_EQ(form.outputFolderEdit()->text(), "/home/user/Desktop/");
    EXPECT_TRUE(form.saveToFolderOption()->isChecked());
    EXPECT_FALSE(form.saveBesideOriginalOption()->isChecked());
    EXPECT_TRUE(form.outputFolderGroup()->isEnabled());
    EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "?"), "/home/user/Desktop/");
    EXPECT_FALSE(form.hasHandCursor()) << "no HAND-M.CUR in the application folder";
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(StartUpTest, StoredOptionsAreRestoredByTheBooleanRules)
{
    // Each case holds the two stored texts, which options must end up checked, whether the folder
    // frame is enabled, and how many reports are expected.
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
    // For two true values the second option is applied last and, since both share one frame,
    // unchecks the first. An unconvertible text keeps the designed state and raises exactly one
    // report, whose text carries the marker checked below.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option1) + "/" + c.option2);
        // The store and the message list are reset for each case, so no earlier value or report
        // leaks into the count.
        ResetSettingsStore();
        WriteSetting(SettingsKey::SaveToFolder, c.option1);
        WriteSetting(SettingsKey::SaveBesideOriginal, c.option2);
        desktop.messages.clear();
        const auto started = start();
        MainWindow& form = started->form;
        EXPECT_EQ(form.saveToFolderOption()->isChecked(), c.selected1);
        EXPECT_EQ(form.saveBesideOriginalOption()->isChecked(), c.selected2);
        EXPECT_EQ(form.outputFolderGroup()->isEnabled(), c.frameEnabled);
        ASSERT_EQ(static_cast<int>(desktop.messages.size()), c.reports);
        if (c.reports)
            EXPECT_TRUE(desktop.messages[0].text.contains("Form_Load at line 138"));
    }
}

// A stored empty folder text is kept over the desktop default, with no report. Then, with nothing
// stored and no desktop path known, the box stays empty and exactly one report is raised. The
// inner block ends the first start before the store is reset.
TEST_F(StartUpTest, StoredEmptyFolderStaysEmptyUnknownDesktopIsReportedAtLine136)
{
    WriteSetting(SettingsKey::OutputFolder, "");
    {
        const auto started = start();
        MainWindow& form = started->form;
        EXPECT_EQ(form.outputFolderEdit()->text(), "");
        EXPECT_TRUE(desktop.messages.empty());
    }
    ResetSettingsStore();
    desktop.desktop.clear();
    const auto started = start();
    MainWindow& form = started->form;
    EXPECT_EQ(form.outputFolderEdit()->text(), "");
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains("in Velloran2021/08/31.Form1.Form_Load at line 136"));
}

TEST_F(StartUpTest, ADamagedSettingsFileIsReportedOnceKeptBesideAndStartedAfresh)
{
    // A QSettings built with the same scope and names yields the store's file path. Any copy left
    // over from an earlier run is removed, so the later comparison sees only this run's copy.
    const QString store = QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quarnell", "Quarnell").fileName();
    QFile::remove(store + ".damaged");
    // A readable section header and entries, followed by 256 bytes produced by a fixed formula, so
    // the file cannot be parsed cleanly.
    QByteArray damaged("[Velloran]\nText1=/from/the/damaged/file\nOption1=False\n");
    for (int i = 0; i < 256; ++i)
        damaged.append(static_cast<char>((i * 151) & 0xFF));
    {
        // The folder is created first because the store's path may not exist yet. The block closes
        // the file before start-up reads it.
        QDir().mkpath(QFileInfo(store).absolutePath());
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
    }
    const QString poster = tree.file("Samples/poster.psd", "8BPS");

    const auto started = start();

    // Exactly one report is expected. It must name the quoted path of the copy and must not
    // contain "Could not", so a report of a failed copy does not pass.
    ASSERT_EQ(desktop.messages.size(), 1u) << desktop.messageTexts().join("\n---\n").toStdString();
    const QString report = desktop.messages[0].text;
    EXPECT_TRUE(report.contains("damaged")) << report.toStdString();
    EXPECT_TRUE(report.contains("\"" + store + ".damaged\"")) << report.toStdString();
    EXPECT_FALSE(report.contains("Could not")) << report.toStdString();
    QFile copy(store + ".damaged");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy must hold the damaged bytes exactly.
    EXPECT_EQ(copy.readAll(), damaged);
    // The choices start from their defaults, and the samples are recorded in the new file.
    EXPECT_EQ(started->form.outputFolderEdit()->text(), "/home/user/Desktop/");
    EXPECT_TRUE(started->form.saveToFolderOption()->isChecked());
    EXPECT_EQ(UnscrambleText(ReadSetting(SettingsKey::SampleRecord, QString()), SampleListKey), poster);
    QFile::remove(store + ".damaged");
}

TEST_F(StartUpTest, HandCursorFileBecomesTheMouseIcon)
{
    // The compile-time VELLORAN_BIN_DIR path supplies a real cursor file, which is copied into the
    // program folder before start-up.
    QFile::copy(QStringLiteral(VELLORAN_BIN_DIR "/HAND-M.CUR"), tree.at("HAND-M.CUR"));
    const auto started = start();
    MainWindow& form = started->form;
    EXPECT_TRUE(form.hasHandCursor());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(StartUpTest, BrokenCursorFileIsReportedAtLine104AndStartUpGoesOn)
{
    // An unreadable cursor file leaves no hand cursor and raises one report. The rest of start-up
    // continues, so the title is still set.
    tree.file("HAND-M.CUR", "not a cursor");
    const auto started = start();
    MainWindow& form = started->form;
    EXPECT_FALSE(form.hasHandCursor());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains("at line 104"));
    EXPECT_EQ(form.windowTitle(), "Velloran");
}

TEST_F(StartUpTest, HomePageOpensOnlyOnTheDrawOfSeven)
{
    struct Case {
        double draw;
        bool opens;
    } cases[] = {{0.06, true}, {0.0699, true}, {0.05999, false}, {0.07, false}, {0.0, false}, {0.99, false}};
    // Each case queues one draw before its start. 0.06 and 0.0699 open the home page while 0.05999
    // and 0.07 do not, so the range includes its lower end and excludes its upper end.
    for (const Case& c : cases) {
        desktop.openedUrls.clear();
        desktop.draws.push_back(c.draw);
        const auto started = start();
        MainWindow& form = started->form;
        EXPECT_EQ(desktop.openedUrls.size(), c.opens ? 1u : 0u) << c.draw;
    }
}

TEST_F(StartUpTest, FirstStartRecordsTheSamplesAndLaterStartsLeaveTheRecordAlone)
{
    // The record stores the sample list scrambled; unscrambling it with the list key returns the
    // single file's path.
    const QString poster = tree.file("Samples/poster.psd", "8BPS");
    start();
    const QString stored = ReadSetting(SettingsKey::SampleRecord, QString());
    EXPECT_EQ(UnscrambleText(stored, SampleListKey), poster);

    // A non-empty record is kept: the file added after the first start leaves the stored text
    // unchanged.
    tree.file("Samples/added-later.psd", "8BPS");
    start();
    EXPECT_EQ(ReadSetting(SettingsKey::SampleRecord, QString()), stored);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(StartUpTest, EmptySamplesFolderIsRecordedAgainAtTheNextStart)
{
    tree.folder("Samples");
    start();
    // The "<missing>" default separates an absent key from a stored empty text.
    EXPECT_EQ(ReadSetting(SettingsKey::SampleRecord, QString("<missing>")), "") << "recorded as empty";
    const QString page = tree.file("Samples/page.psd", "8BPS");
    // Because the stored record is empty, this start writes it again, now listing the new file.
    start();
    EXPECT_EQ(UnscrambleText(ReadSetting(SettingsKey::SampleRecord, QString()), SampleListKey), page);
}

TEST_F(StartUpTest, ClosingTheWindowEndsTheProgramOnce)
{
    const auto started = start();
    MainWindow& form = started->form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.close());
    // The single close produces one counted end-of-program request.
    EXPECT_EQ(desktop.endProgramCalls, 1);
}

TEST(ShutDown, RealPlatformEndsTheProcessInTheMiddleOfAWait)
{
    // The threadsafe style re-runs the test binary in a child process, so the block starts with
    // fresh Qt state. A zero timer closes the window while the loop pumps events on the real
    // platform, which must exit with code 0 during that pump. If 5000 ms pass instead, the child
    // prints a note and exits with 3, which fails the expected code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QtPlatform realDesktop;
            AppContext app(realDesktop, {});
            MainWindow form(app);
            form.show();
            // A handler waits in a nested loop, as the batch run does while the converter
            // works; the window is closed meanwhile, and the wait must never come to its end.
            QTimer::singleShot(0, &form, [&] { form.close(); });
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 5000)
                realDesktop.pumpEvents();
            std::fputs("the wait ran to its end after the close\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A one-word name stays whole and a longer one loses its last word. After that, words keep going
// from the end while the title is over 40 characters.
TEST(ApplicationTitle, DropsTheLastWordThenShortensWordByWordBeyondForty)
{
    EXPECT_EQ(DeriveApplicationTitle("Velloran"), "Velloran");
    EXPECT_EQ(DeriveApplicationTitle("Velloran PDF Studio"), "Velloran PDF");
    // Worked case: the 50 characters drop to 45 without the last word, still over 40, so one more
    // word goes and 39 remain.
    const QString longName = "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota";  // 50 characters
    EXPECT_EQ(DeriveApplicationTitle(longName), "Alpha Beta Gamma Delta Epsilon Zeta Eta");
}
}  // namespace
