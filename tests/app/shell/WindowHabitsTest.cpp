// Habits of the desktop the window keeps: Enter presses the focused button, and the window first
// opens in the middle of its screen.
#include "platform/Settings.h"
#include "shell/AppContext.h"
#include "shell/FileListView.h"
#include "shell/MainWindow.h"
#include "shell/TextProgressBar.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {
class WindowHabits : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingsStore(); }
    TempTree tree;  // the program's folder
    ScriptedPlatform desktop;
    AppContext app{desktop, {.programFolder = tree.path()}};
};

QString KeyName(int key, Qt::KeyboardModifiers modifiers)
{
    return QKeySequence(key | int(modifiers)).toString();
}

TEST_F(WindowHabits, EnterAndKeypadEnterPressTheFocusedButtonAndNoOtherControlPressesOne)
{
    MainWindow form(app);
    form.show();
    const QList<QPushButton*> buttons{form.addFilesButton(),   form.addFolderButton(),   form.startButton(),
                                      form.clearListButton(),  form.loadSamplesButton(), form.browseButton()};
    ASSERT_EQ(form.findChildren<QPushButton*>().size(), buttons.size()) << "a button this test does not know";
    std::map<QPushButton*, std::unique_ptr<QSignalSpy>> clicks;
    for (QPushButton* button : buttons)
        clicks[button] = std::make_unique<QSignalSpy>(button, &QPushButton::clicked);
    const auto pressedSoFar = [&] {
        std::map<QString, int> pressed;
        for (auto& [button, spy] : clicks) {
            if (!spy->isEmpty())
                pressed[button->objectName()] = int(spy->size());
            spy->clear();
        }
        return pressed;
    };

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool presses;
    } keys[] = {
        {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Space, Qt::NoModifier, true},  // as before
        {Qt::Key_Return, Qt::ControlModifier, false},
        {Qt::Key_Return, Qt::AltModifier, false},
    };
    for (QPushButton* button : buttons) {
        for (const auto& k : keys) {
            desktop.folderAnswers.push_back(QString());  // the dialogs a button opens are cancelled
            desktop.promptAnswers.push_back(QString());
            desktop.questionAnswers.push_back(MessageAnswer::No);
            QTest::keyClick(button, Qt::Key(k.key), k.modifiers);
            const std::map<QString, int> expected =
                k.presses ? std::map<QString, int>{{button->objectName(), 1}} : std::map<QString, int>{};
            EXPECT_EQ(pressedSoFar(), expected) << KeyName(k.key, k.modifiers).toStdString() << " on "
                                                << button->objectName().toStdString();
        }
        // Holding Enter down presses once, not once per repeat.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), true);
        QApplication::sendEvent(button, &repeat);
        EXPECT_TRUE(pressedSoFar().empty()) << button->objectName().toStdString();
    }

    // No button is a default button: Enter anywhere else presses none.
    for (QWidget* other : std::initializer_list<QWidget*>{form.outputFolderEdit(), form.fileList(),
                                                          form.saveToFolderOption(), form.saveBesideOriginalOption(),
                                                          form.progressBar(), &form}) {
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(other, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_TRUE(pressedSoFar().empty()) << other->objectName().toStdString();
        }
    }
}

TEST_F(WindowHabits, TheWindowFirstOpensInTheMiddleOfItsScreenAndStaysWhereTheUserPutsIt)
{
    MainWindow form(app);
    form.show();
    const QRect free = form.screen()->availableGeometry();
    ASSERT_GT(free.width(), form.width()) << "the test screen is too small to tell";
    EXPECT_LE((form.frameGeometry().center() - free.center()).manhattanLength(), 1)
        << "window at " << form.frameGeometry().x() << "," << form.frameGeometry().y() << " on a screen of "
        << free.width() << "x" << free.height();

    // Shown again (after being hidden or minimised) it stays where it was put.
    form.move(free.topLeft() + QPoint(5, 7));
    form.hide();
    form.show();
    EXPECT_EQ(form.pos(), free.topLeft() + QPoint(5, 7));
}
}  // namespace
