#pragma once
// The main window. Its controls are laid out in MainWindow.ui; the window wires them to the
// objects of an AppContext that do the work, and shows their state: the list, the run's
// progress, the output options and the pointer.

#include "shell/Skin.h"

#include <QCursor>
#include <QWidget>
#include <memory>

namespace Ui {
class MainWindow;
}
class AppContext;
class FileListView;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TextProgressBar;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The pointer the window shows: the arrow, the busy pointer while the program is busy, and
    // the hand over push buttons.
    enum class PointerShape { Arrow, Busy, Hand };

    explicit MainWindow(AppContext& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    FileListView* fileList() const;
    TextProgressBar* progressBar() const;
    QPushButton* addFilesButton() const;
    QPushButton* addFolderButton() const;
    QPushButton* startButton() const;
    QPushButton* clearListButton() const;
    QPushButton* loadSamplesButton() const;
    QGroupBox* saveOptionsGroup() const;
    QGroupBox* outputFolderGroup() const;
    QLineEdit* outputFolderEdit() const;
    QPushButton* browseButton() const;
    QRadioButton* saveToFolderOption() const;
    QRadioButton* saveBesideOriginalOption() const;
    Skin& skin() { return skin_; }

    PointerShape pointerShape() const;
    // The picture of the hand; until start-up loads HAND-M.CUR the arrow stands in for it.
    void setHandCursor(const QCursor& hand);
    bool hasHandCursor() const { return hasHandCursor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window first shows in the middle of its screen.
    void showEvent(QShowEvent* event) override;
    // Closing the window ends the program at once, also in the middle of a run.
    void closeEvent(QCloseEvent* event) override;

private:
    void applyDesignedLook();
    void connectControls();
    void connectWork();
    void pointerOver(bool overButton);
    void showPointer();

    AppContext& app_;
    std::unique_ptr<Ui::MainWindow> ui_;
    Skin skin_;
    bool overButton_ = false;
    QCursor handCursor_;
    bool hasHandCursor_ = false;
    bool placed_ = false;
};
