// The window's own behaviour and its wiring: pointer shapes, the optional skin, the output
// options and the browse button, driven through real Qt events where the user would use them.
#include "platform/Settings.h"
#include "shell/AppContext.h"
#include "shell/MainWindow.h"
#include "shell/TextProgressBar.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Sends a synthetic mouse move with no buttons held, at point (3, 3) inside the widget and the
// matching global position. sendEvent delivers it synchronously, so the window's pointer state is
// updated before the next statement reads it.
void moveOver(QWidget* w)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

using Shape = MainWindow::PointerShape;

// Each test starts with an emptied settings store and a fresh temporary program folder; app is
// declared after tree and desktop, so both exist when it is built. TearDown clears the
// application-wide style sheet, because a loaded skin sets it on qApp and it would otherwise carry
// into every later test.
class WindowBehaviour : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingsStore(); }
    void TearDown() override { qApp->setStyleSheet(QString()); }
    TempTree tree;  // the program's folder
    ScriptedPlatform desktop;
    AppContext app{desktop, {.programFolder = tree.path()}};
};

TEST_F(WindowBehaviour, HandOverButtonsArrowOverBackgroundAndFramesNothingChangesWhileBusy)
{
    MainWindow form(app);
    for (QPushButton* b : {form.addFilesButton(), form.startButton(), form.addFolderButton(),
                           form.clearListButton(), form.loadSamplesButton(), form.browseButton()}) {
        // Moving over the bare window first resets the shape to the arrow, so the hand seen next
        // can only come from the button.
        moveOver(&form);
        ASSERT_EQ(form.pointerShape(), Shape::Arrow);
        moveOver(b);
        EXPECT_EQ(form.pointerShape(), Shape::Hand) << b->objectName().toStdString();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{&form, form.saveOptionsGroup(), form.outputFolderGroup()}) {
        // Starting from the hand shows that each of these surfaces actively switches back to the
        // arrow. The check covers both the tracked shape and the cursor actually set on the
        // window.
        moveOver(form.startButton());
        ASSERT_EQ(form.pointerShape(), Shape::Hand);
        moveOver(w);
        EXPECT_EQ(form.pointerShape(), Shape::Arrow) << w->objectName().toStdString();
        EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    }
    // While busy, the wait cursor is held: moves over a button, the background or a frame all
    // leave the shape as Busy.
    app.busy().setBusy(true);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
    moveOver(form.startButton());
    moveOver(&form);
    moveOver(form.saveOptionsGroup());
    EXPECT_EQ(form.pointerShape(), Shape::Busy);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
    // When the work ends the arrow shows, whatever the mouse was over.
    moveOver(form.startButton());
    // The last move before the work ends was over a button, yet the arrow is shown. Ending the
    // busy state therefore sets the arrow rather than deriving the shape from where the pointer
    // is.
    app.busy().setBusy(false);
    EXPECT_EQ(form.pointerShape(), Shape::Arrow);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
}

// Clicks each button once on the shown window and checks that its matching action ran. An answer
// is queued beforehand for each dialog a click opens.
TEST_F(WindowBehaviour, EachButtonReachesTheWorkItNames)
{
    MainWindow form(app);
    form.show();
    const auto click = [](QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); };

    desktop.fileAnswers.push_back({"/p/a.psd"});
    click(form.addFilesButton());
    EXPECT_EQ(app.fileList().paths(), QStringList{"/p/a.psd"});
    ASSERT_EQ(desktop.fileRequests.size(), 1u);

    // Only the prompt count is checked; the empty answer is queued so that the prompt gets a
    // reply.
    desktop.promptAnswers.push_back(QString());  // "Add All" asks for the extension first
    click(form.addFolderButton());
    EXPECT_EQ(desktop.prompts.size(), 1u);

    click(form.clearListButton());
    EXPECT_EQ(app.fileList().count(), 0);

    // The list is empty after clearing, so starting yields the single plain message.
    click(form.startButton());
    EXPECT_EQ(desktop.messageTexts(), QStringList{"No files added."});

    desktop.questionAnswers.push_back(MessageAnswer::No);
    click(form.loadSamplesButton());
    // The start button's report is messages[0], so the samples question is the second entry.
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[1].buttons, MessageButtons::YesNo) << "the question about the samples' folder";

    desktop.folderAnswers.push_back(QString());
    click(form.browseButton());
    EXPECT_EQ(desktop.folderRequests.size(), 1u);
    EXPECT_EQ(desktop.unscripted, 0);
}

TEST_F(WindowBehaviour, TheBarShowsTheRunsProgress)
{
    MainWindow form(app);
    EXPECT_EQ(form.progressBar()->text(), "Progress Bar");
    // The bar follows the run's progress object: the text and the value set there both show on the
    // bar. The value can be read either as the double barValue or as the integer value.
    app.conversion().progress().setText("Processing: cat.psd");
    app.conversion().progress().setValue(40);
    EXPECT_EQ(form.progressBar()->text(), "Processing: cat.psd");
    EXPECT_DOUBLE_EQ(form.progressBar()->barValue(), 40);
    EXPECT_EQ(form.progressBar()->value(), 40);
}

TEST_F(WindowBehaviour, WithoutSkinFileTheDesignedColoursStay)
{
    MainWindow form(app);
    // The temporary program folder holds no skin file, so nothing is loaded and the white
    // background and empty style sheet remain.
    ApplySkin(form, form.skin(), tree.path());
    EXPECT_FALSE(form.skin().isLoaded());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(WindowBehaviour, SkinFileRecoloursBackgroundsThenAppliesItsStyleSheet)
{
    const QString sheet = "QPushButton { color: rgb(10, 20, 30); }";
    // The skin file sits in the x subfolder of the program folder, and its text is the style sheet
    // that must end up on the application.
    tree.file("x/o.cjs", sheet.toUtf8());
    MainWindow form(app);
    const QColor textBoxBefore = form.outputFolderEdit()->palette().color(QPalette::Base);
    ApplySkin(form, form.skin(), tree.path());
    // Read after ApplySkin, so the comparison uses the application palette in force once the skin
    // has been applied.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{&form, form.saveOptionsGroup(), form.outputFolderGroup(),
                                                      form.saveToFolderOption(), form.saveBesideOriginalOption()})
        EXPECT_EQ(w->palette().color(QPalette::Window), buttonFace) << w->objectName().toStdString();
    // Only window backgrounds change; the text box keeps the base colour it had before the skin.
    EXPECT_EQ(form.outputFolderEdit()->palette().color(QPalette::Base), textBoxBefore);
    EXPECT_TRUE(form.skin().isLoaded());
    EXPECT_EQ(form.skin().options & 1, 1);
    EXPECT_TRUE(form.skin().applyToNewWindows);
    EXPECT_TRUE(form.skin().applyToToolTips);
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

// Clicking the second option unchecks the first and disables the folder group. Through the group,
// the edit and the browse button are disabled too, since a disabled parent disables its children;
// the typed text is kept. Both option states are stored as True or False text on each change.
TEST_F(WindowBehaviour, OptionsStoreBothStatesAndGreyTheFolderBoxKeepingItsText)
{
    MainWindow form(app);
    form.show();
    form.outputFolderEdit()->setText("/out/");
    QTest::mouseClick(form.saveBesideOriginalOption(), Qt::LeftButton);
    EXPECT_TRUE(form.saveBesideOriginalOption()->isChecked());
    EXPECT_FALSE(form.saveToFolderOption()->isChecked());
    EXPECT_FALSE(form.outputFolderGroup()->isEnabled());
    EXPECT_FALSE(form.outputFolderEdit()->isEnabled());
    EXPECT_FALSE(form.browseButton()->isEnabled());
    EXPECT_EQ(form.outputFolderEdit()->text(), "/out/");
    EXPECT_EQ(ReadSetting(SettingsKey::SaveToFolder, "?"), "False");
    EXPECT_EQ(ReadSetting(SettingsKey::SaveBesideOriginal, "?"), "True");

    QTest::mouseClick(form.saveToFolderOption(), Qt::LeftButton);
    EXPECT_TRUE(form.outputFolderGroup()->isEnabled());
    EXPECT_EQ(form.outputFolderEdit()->text(), "/out/");
    EXPECT_EQ(ReadSetting(SettingsKey::SaveToFolder, "?"), "True");
    EXPECT_EQ(ReadSetting(SettingsKey::SaveBesideOriginal, "?"), "False");
}

TEST_F(WindowBehaviour, TypingInTheFolderBoxSavesEveryCharacter)
{
    MainWindow form(app);
    form.show();
    QStringList saved;
    // This handler is connected after the window wired its own, so Qt calls it later and it sees
    // the value already stored for each keystroke.
    QObject::connect(form.outputFolderEdit(), &QLineEdit::textChanged,
                     [&] { saved << ReadSetting(SettingsKey::OutputFolder, "?"); });
    // keyClicks sends one key per character, giving four changes and four stored values, each the
    // text typed so far.
    QTest::keyClicks(form.outputFolderEdit(), "/tmp");
    EXPECT_EQ(saved, (QStringList{"/", "/t", "/tm", "/tmp"}));
}

TEST_F(WindowBehaviour, BrowseButtonFillsTheFolderBoxWithATrailingSeparator)
{
    // A chosen folder gains one trailing separator, while the root, which already ends in one,
    // stays as it is.
    struct Case {
        QString chosen;
        QString expectedText;
    } cases[] = {{"/data/out", "/data/out/"}, {"/", "/"}};
    for (const Case& c : cases) {
        // Each case gets a new window. folderRequests keeps growing across cases, so the latest
        // request is read with back().
        MainWindow form(app);
        form.show();
        // The dialog starts at the last browsed folder from the store. Afterwards, the store holds
        // the raw choice as the last browsed folder and the text with its separator as the output
        // folder.
        WriteSetting(SettingsKey::LastBrowsedFolder, "/previous");
        desktop.folderAnswers.push_back(c.chosen);
        QTest::mouseClick(form.browseButton(), Qt::LeftButton);
        ASSERT_FALSE(desktop.folderRequests.empty());
        EXPECT_EQ(desktop.folderRequests.back().prompt, "Please select folder:");
        EXPECT_EQ(desktop.folderRequests.back().initialFolder, "/previous");
        EXPECT_EQ(form.outputFolderEdit()->text(), c.expectedText);
        EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "?"), c.expectedText);
        EXPECT_EQ(ReadSetting(SettingsKey::LastBrowsedFolder, "?"), c.chosen);
    }
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(WindowBehaviour, CancelledBrowseChangesNothing)
{
    MainWindow form(app);
    form.show();
    form.outputFolderEdit()->setText("/kept/");
    WriteSetting(SettingsKey::LastBrowsedFolder, "/last");
    // An empty folder answer stands for a cancelled dialog: the box text and the stored last
    // folder stay untouched, and no message appears.
    desktop.folderAnswers.push_back(QString());
    QTest::mouseClick(form.browseButton(), Qt::LeftButton);
    EXPECT_EQ(form.outputFolderEdit()->text(), "/kept/");
    EXPECT_EQ(ReadSetting(SettingsKey::LastBrowsedFolder, "?"), "/last");
    EXPECT_TRUE(desktop.messages.empty());
}
}  // namespace
