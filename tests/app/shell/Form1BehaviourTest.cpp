// The window's small handlers: pointer shapes, the optional skin, the output options and the
// browse button, driven through real Qt events where the user would use them.
#include "platform/ScriptedPlatform.h"
#include "shell/ApplicationIdentity.h"
#include "shell/Form1.h"
#include "shell/Pointer.h"
#include "shell/Settings.h"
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
void moveOver(QWidget* w)
{
    // The move is at local point (3, 3), with its global position mapped from that. sendEvent
    // delivers it at once, so the pointer handlers have run before the function returns, without a
    // real mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

class Form1Behaviour : public ::testing::Test {
protected:
    // Settings start from nothing, and the application folder is the empty temporary tree. A skin
    // file only exists if a test writes one there.
    void SetUp() override
    {
        ResetSettingsStore();
        SetApplicationFolder(tree.path());
    }
    // The style sheet belongs to the whole application, so clearing it keeps one test's skin from
    // reaching later tests.
    void TearDown() override
    {
        SetApplicationFolder(QString());
        qApp->setStyleSheet(QString());
    }
    TempTree tree;
    ScriptedPlatform desktop;
    // Members are destroyed in reverse order, so `use` ends before the `desktop` it was given.
    ScopedPlatform use{desktop};
};

TEST_F(Form1Behaviour, HandOverButtonsArrowOverBackgroundAndFramesNothingChangesUnderTheHourglass)
{
    Form1 form;
    for (QPushButton* b : {form.PushButton1(), form.PushButton2(), form.PushButton4(), form.PushButton6(),
                           form.PushButton7(), form.PushButton9()}) {
        // Resetting to Default before each move proves that Custom comes from the move itself.
        form.SetMousePointer(Pointer::Default);
        moveOver(b);
        EXPECT_EQ(form.MousePointer(), Pointer::Custom) << b->objectName().toStdString();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{&form, form.Frame1(), form.Frame4()}) {
        // Likewise, starting from Custom proves that the move sets Default.
        form.SetMousePointer(Pointer::Custom);
        moveOver(w);
        EXPECT_EQ(form.MousePointer(), Pointer::Default) << w->objectName().toStdString();
    }
    form.SetMousePointer(Pointer::Hourglass);
    moveOver(form.PushButton2());
    moveOver(&form);
    moveOver(form.Frame1());
    // While the hourglass is shown, moves over a button, the background and a frame all leave it
    // in place. The widget's real cursor is the wait shape too.
    EXPECT_EQ(form.MousePointer(), Pointer::Hourglass);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
}

TEST_F(Form1Behaviour, WithoutSkinFileTheDesignedColoursStay)
{
    Form1 form;
    // The fresh tree holds no skin file, so nothing is loaded and no style sheet is set.
    ApplySkin(form);
    EXPECT_FALSE(form.SkinFramework1().IsLoaded());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(Form1Behaviour, SkinFileRecoloursBackgroundsThenAppliesItsStyleSheet)
{
    const QString sheet = "QPushButton { color: rgb(10, 20, 30); }";
    // The file lies under the application folder, and its text must become the style sheet
    // unchanged.
    tree.file("x/o.cjs", sheet.toUtf8());
    Form1 form;
    // The colour is captured before skinning to show that the text box background is not
    // recoloured.
    const QColor textBoxBefore = form.Text1()->palette().color(QPalette::Base);
    ApplySkin(form);
    // The expected background is the application palette's button colour, read after ApplySkin.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{&form, form.Frame1(), form.Frame4(), form.Option1(),
                                                      form.Option2()})
        EXPECT_EQ(w->palette().color(QPalette::Window), buttonFace) << w->objectName().toStdString();
    EXPECT_EQ(form.Text1()->palette().color(QPalette::Base), textBoxBefore);
    EXPECT_TRUE(form.SkinFramework1().IsLoaded());
    EXPECT_EQ(form.SkinFramework1().Options & 1, 1);
    EXPECT_TRUE(form.SkinFramework1().ApplyToNewWindows);
    EXPECT_TRUE(form.SkinFramework1().ApplyToToolTips);
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

TEST_F(Form1Behaviour, OptionsStoreBothStatesAndGreyTheFolderBoxKeepingItsText)
{
    Form1 form;
    form.show();
    form.Text1()->setText("/out/");
    QTest::mouseClick(form.Option2(), Qt::LeftButton);
    EXPECT_TRUE(form.Option2()->isChecked());
    EXPECT_FALSE(form.Option1()->isChecked());
    EXPECT_FALSE(form.Frame4()->isEnabled());
    EXPECT_FALSE(form.Text1()->isEnabled());
    EXPECT_FALSE(form.PushButton9()->isEnabled());
    EXPECT_EQ(form.Text1()->text(), "/out/");
    // The "?" default tells "never written" apart from a stored "True" or "False".
    EXPECT_EQ(ReadSetting(SettingsKey::Option1, "?"), "False");
    EXPECT_EQ(ReadSetting(SettingsKey::Option2, "?"), "True");

    // Clicking back re-enables the frame and stores both options again, with their values swapped.
    QTest::mouseClick(form.Option1(), Qt::LeftButton);
    EXPECT_TRUE(form.Frame4()->isEnabled());
    EXPECT_EQ(form.Text1()->text(), "/out/");
    EXPECT_EQ(ReadSetting(SettingsKey::Option1, "?"), "True");
    EXPECT_EQ(ReadSetting(SettingsKey::Option2, "?"), "False");
}

TEST_F(Form1Behaviour, TypingInTheFolderBoxSavesEveryCharacter)
{
    Form1 form;
    form.show();
    QStringList saved;
    // Slots run in connection order. Since this one is connected after the form's own, it sees the
    // value the form has just saved.
    QObject::connect(form.Text1(), &QLineEdit::textChanged, [&] { saved << ReadSetting(SettingsKey::Text1, "?"); });
    QTest::keyClicks(form.Text1(), "/tmp");
    EXPECT_EQ(saved, (QStringList{"/", "/t", "/tm", "/tmp"}));
}

TEST_F(Form1Behaviour, BrowseButtonFillsTheFolderBoxWithATrailingSeparator)
{
    struct Case {
        QString chosen;
        QString expectedText;
    } cases[] = {{"/data/out", "/data/out/"}, {"/", "/"}};
    for (const Case& c : cases) {
        Form1 form;
        form.show();
        // The stored last folder becomes the dialog's starting folder. Afterwards it must hold the
        // chosen folder without the added separator.
        WriteSetting(SettingsKey::LastFolderDot, "/previous");
        desktop.folderAnswers.push_back(c.chosen);
        QTest::mouseClick(form.PushButton9(), Qt::LeftButton);
        ASSERT_FALSE(desktop.folderRequests.empty());
        EXPECT_EQ(desktop.folderRequests.back().prompt, "Please select folder:");
        EXPECT_EQ(desktop.folderRequests.back().initialFolder, "/previous");
        EXPECT_EQ(form.Text1()->text(), c.expectedText);
        EXPECT_EQ(ReadSetting(SettingsKey::Text1, "?"), c.expectedText);
        EXPECT_EQ(ReadSetting(SettingsKey::LastFolderDot, "?"), c.chosen);
    }
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Form1Behaviour, CancelledBrowseChangesNothing)
{
    Form1 form;
    form.Text1()->setText("/kept/");
    WriteSetting(SettingsKey::LastFolderDot, "/last");
    // An empty answer stands for a cancelled dialog.
    desktop.folderAnswers.push_back(QString());
    // The handler is called directly, without showing the form.
    form.PushButton9_Click();
    EXPECT_EQ(form.Text1()->text(), "/kept/");
    EXPECT_EQ(ReadSetting(SettingsKey::LastFolderDot, "?"), "/last");
    EXPECT_TRUE(desktop.messages.empty());
}
}  // namespace
