// Habits of the desktop the window keeps: Enter presses the focused button, the window first
// opens in the middle of its screen, and a folder dropped on the results-folder box names it.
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
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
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
// Drags `data` over `box` and drops it there, as a file manager's drag arrives; returns whether
// the box accepted the drag and the drop.
std::pair<bool, bool> DragAndDrop(QWidget* box, const QMimeData& data)
{
    const QPointF middle = QRectF(box->rect()).center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(middle.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    const bool entered = enter.isAccepted();
    EXPECT_NE(enter.dropAction(), Qt::MoveAction) << "a source told of a move would delete what it dragged";
    QDropEvent drop(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    EXPECT_NE(drop.dropAction(), Qt::MoveAction);
    return {entered, drop.isAccepted()};
}

TEST_F(WindowHabits, AFolderOrFileDroppedOnTheResultsFolderBoxNamesItsFolderAndNothingElseIsTaken)
{
    tree.file("work/poster.psd");
    MainWindow form(app);
    form.show();
    QLineEdit* box = form.outputFolderEdit();
    box->setText("/before/");

    QMimeData text;
    text.setText(tree.at("work"));
    EXPECT_EQ(DragAndDrop(box, text), std::make_pair(false, false));
    QMimeData web;
    web.setUrls({QUrl("https://example.com/work/")});
    EXPECT_EQ(DragAndDrop(box, web), std::make_pair(false, false));
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(tree.at("work")), QUrl::fromLocalFile(tree.at("work/poster.psd"))});
    EXPECT_EQ(DragAndDrop(box, two), std::make_pair(false, false));
    EXPECT_EQ(box->text(), "/before/");
    EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "?"), "/before/");

    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(tree.at("work"))});
    EXPECT_EQ(DragAndDrop(box, folder), std::make_pair(true, true));
    EXPECT_EQ(box->text(), tree.at("work") + "/");
    EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "?"), tree.at("work") + "/");

    box->setText("/before/");
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(tree.at("work/poster.psd"))});
    EXPECT_EQ(DragAndDrop(box, file), std::make_pair(true, true));
    EXPECT_EQ(box->text(), tree.at("work") + "/");
    EXPECT_EQ(ReadSetting(SettingsKey::OutputFolder, "?"), tree.at("work") + "/");
}
}  // namespace
