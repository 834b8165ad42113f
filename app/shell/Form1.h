#pragma once
// The main window. Its controls are laid out in Form1.ui; its handlers carry the names of the
// control and event they answer (PushButton2_Click, Text1_Change, ...).

#include "input/CommonDialog1.h"
#include "shell/SkinFramework.h"

#include <QCursor>
#include <QPersistentModelIndex>
#include <QWidget>
#include <memory>

namespace Ui {
class Form1;
}
class FileListView;
class TextProgressBar;
class QPushButton;
class QRadioButton;
class QLineEdit;
class QGroupBox;
class QMimeData;
class QTreeWidgetItem;

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Controls, by their designed names.
    FileListView* ListView1() const;
    TextProgressBar* ProgressBar1() const;
    QPushButton* PushButton1() const;
    QPushButton* PushButton2() const;
    QPushButton* PushButton4() const;
    QPushButton* PushButton6() const;
    QPushButton* PushButton7() const;
    QPushButton* PushButton9() const;
    QGroupBox* Frame1() const;
    QGroupBox* Frame4() const;
    QLineEdit* Text1() const;
    QRadioButton* Option1() const;
    QRadioButton* Option2() const;
    SkinFramework& SkinFramework1() { return skin_; }

    // The window's pointer shape: Pointer::Default, Pointer::Hourglass or Pointer::Custom.
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int shape);
    // The picture of the custom shape; empty until start-up loads HAND-M.CUR.
    void SetMouseIcon(const QCursor& icon);
    bool HasMouseIcon() const { return hasMouseIcon_; }

    // Start-up: dresses the window and restores the user's choices before it is shown.
    void Form_Load();
    // Shut-down: ends the program at once, also in the middle of a run. Leaves `Cancel` unset.
    void Form_Unload(int& Cancel);

    // "Load Sample/Example Files": appends the recorded example documents.
    void PushButton7_Click();

    // Pointer handlers: an arrow over the background and frames, a hand over push buttons,
    // and never a change while the hourglass shows.
    void Form_MouseMove();
    void Frame1_MouseMove();
    void Frame4_MouseMove();
    void PushButton_MouseMove();

    // The batch run: every listed file becomes a PDF. True while a run is under way.
    void PushButton2_Click();
    bool IsConverting = false;

    // Adding files: picked in the open-file dialog, all of one kind in a folder, dropped.
    CommonDialog& CommonDialog1() { return commonDialog1_; }
    void PushButton1_Click();
    void PushButton4_Click();
    void ListView1_OLEDragOver(const QMimeData* Data, Qt::DropActions& Effect);
    void ListView1_OLEDragDrop(const QMimeData* Data, Qt::DropActions& Effect);

    // Editing the list: removal, moving an entry by dragging it, clearing.
    void ListView1_KeyDown(int KeyCode, int Shift);
    void ListView1_DblClick();
    void ListView1_ItemClick(QTreeWidgetItem* Item);
    void ListView1_MouseDown(int Button, int Shift, int x, int y);
    void ListView1_MouseMove(int Button, int Shift, int x, int y);
    void ListView1_MouseUp(int Button, int Shift, int x, int y);
    void PushButton6_Click();
    // A mouse button is held over the list; the entry that holds the dragged text (kept after
    // the release, invalid once that entry is gone).
    bool IsDragging = false;
    QPersistentModelIndex DragItem;

    // Output options.
    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void PushButton9_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the window runs Form_Unload.
    void closeEvent(QCloseEvent* event) override;

private:
    void applyDesignedLook();
    void connectHandlers();
    void showPointer();

    std::unique_ptr<Ui::Form1> ui_;
    SkinFramework skin_;
    CommonDialog commonDialog1_;
    int mousePointer_ = 0;
    QCursor mouseIcon_;
    bool hasMouseIcon_ = false;
};
