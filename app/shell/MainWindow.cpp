#include "shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "platform/Platform.h"
#include "shell/AppContext.h"
#include "shell/Background.h"
#include "shell/EnterPressesButton.h"
#include "shell/FileListInteraction.h"
#include "shell/FileListView.h"
#include "shell/OutputFolderDrops.h"
#include "shell/TextProgressBar.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>

namespace {
QFont DesignedFont(double points)
{
    // Arial where it is installed; fontconfig and the substitution below pick the metrically
    // identical Liberation Sans elsewhere.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}
}  // namespace

MainWindow::MainWindow(AppContext& app, QWidget* parent)
    : QWidget(parent), app_(app), ui_(std::make_unique<Ui::MainWindow>())
{
    ui_->setupUi(this);
    ui_->fileList->setModel(&app_.fileList());
    applyDesignedLook();
    connectControls();
    connectWork();
    EnterPressesButton::installOn(*this);
}

MainWindow::~MainWindow()
{
    // Hide while the controls are still reachable: hiding a shown window sends events that the
    // list's handlers answer, and after this body those handlers could no longer reach it.
    hide();
}

FileListView* MainWindow::fileList() const { return ui_->fileList; }
TextProgressBar* MainWindow::progressBar() const { return ui_->progressBar; }
QPushButton* MainWindow::addFilesButton() const { return ui_->addFilesButton; }
QPushButton* MainWindow::addFolderButton() const { return ui_->addFolderButton; }
QPushButton* MainWindow::startButton() const { return ui_->startButton; }
QPushButton* MainWindow::clearListButton() const { return ui_->clearListButton; }
QPushButton* MainWindow::loadSamplesButton() const { return ui_->loadSamplesButton; }
QGroupBox* MainWindow::saveOptionsGroup() const { return ui_->saveOptionsGroup; }
QGroupBox* MainWindow::outputFolderGroup() const { return ui_->outputFolderGroup; }
QLineEdit* MainWindow::outputFolderEdit() const { return ui_->outputFolderEdit; }
QPushButton* MainWindow::browseButton() const { return ui_->browseButton; }
QRadioButton* MainWindow::saveToFolderOption() const { return ui_->saveToFolderOption; }
QRadioButton* MainWindow::saveBesideOriginalOption() const { return ui_->saveBesideOriginalOption; }

void MainWindow::applyDesignedLook()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));

    // A fixed single border: no resizing, no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    setFont(DesignedFont(9));
    for (QPushButton* button : {addFilesButton(), addFolderButton(), startButton(), clearListButton(),
                                loadSamplesButton(), browseButton()})
        button->setFont(DesignedFont(11.25));

    // White behind the window, both frames and both option buttons.
    for (QWidget* widget : std::initializer_list<QWidget*>{this, saveOptionsGroup(), outputFolderGroup(),
                                                           saveToFolderOption(), saveBesideOriginalOption()})
        PaintBackground(widget, Qt::white);

    progressBar()->setText(app_.conversion().progress().text());
    progressBar()->setBarValue(app_.conversion().progress().value());
}

void MainWindow::connectControls()
{
    // The pointer follows the mouse over the background, the frames and the push buttons.
    for (QWidget* watched : std::initializer_list<QWidget*>{this, saveOptionsGroup(), outputFolderGroup(),
                                                            addFilesButton(), startButton(), addFolderButton(),
                                                            clearListButton(), loadSamplesButton(), browseButton()}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }

    OutputOptions& options = app_.outputOptions();
    // Either option's change is seen by the options object; the one the user turned on stores
    // both states and decides whether the folder box may be used.
    for (QRadioButton* option : {saveToFolderOption(), saveBesideOriginalOption()}) {
        connect(option, &QRadioButton::toggled, this, [this, &options](bool on) {
            options.setChoice(saveToFolderOption()->isChecked(), saveBesideOriginalOption()->isChecked());
            if (!on)
                return;
            options.storeChoice();
            outputFolderGroup()->setEnabled(saveToFolderOption()->isChecked());
        });
    }
    options.setChoice(saveToFolderOption()->isChecked(), saveBesideOriginalOption()->isChecked());
    connect(outputFolderEdit(), &QLineEdit::textChanged, &options, &OutputOptions::setFolderText);
    connect(&options, &OutputOptions::folderChosen, outputFolderEdit(), &QLineEdit::setText);
    connect(browseButton(), &QPushButton::clicked, this, [this, &options] { options.browseForFolder(this); });
    new OutputFolderDrops(*outputFolderEdit());

    connect(loadSamplesButton(), &QPushButton::clicked, this,
            [this] { app_.samples().addToList(app_.fileList(), this); });
    connect(addFilesButton(), &QPushButton::clicked, this, [this] { app_.adder().addPickedFiles(this); });
    connect(addFolderButton(), &QPushButton::clicked, this, [this] { app_.adder().addFolderFiles(this); });
    connect(clearListButton(), &QPushButton::clicked, this, [this] { app_.editor().clear(); });
    fileList()->setDropHandlers(&FileAdder::acceptedDropActions,
                                [this](const QMimeData* data) { app_.adder().addDropped(data, this); });
    new FileListInteraction(*fileList(), app_.editor(), app_.programFolder() + QStringLiteral("/drag.ico"),
                            [this] { pointerOver(false); }, this);
    connect(startButton(), &QPushButton::clicked, this, [this] { app_.conversion().start(this); });
}

void MainWindow::connectWork()
{
    RunProgress& progress = app_.conversion().progress();
    connect(&progress, &RunProgress::changed, this, [this, &progress] {
        progressBar()->setText(progress.text());
        progressBar()->setBarValue(progress.value());
    });
    connect(&app_.busy(), &BusyState::busyChanged, this, [this](bool busy) {
        // When the work ends the pointer is the arrow until the mouse next moves.
        if (!busy)
            overButton_ = false;
        showPointer();
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // A move over a push button that the button leaves unhandled travels on to the frame or
        // window beneath; only the button's own handler may answer it.
        auto* target = static_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (QWidget* under = target->childAt(at); under && under != target; under = under->parentWidget()) {
            if (qobject_cast<QPushButton*>(under))
                return QWidget::eventFilter(watched, event);
        }
        pointerOver(qobject_cast<QPushButton*>(watched) != nullptr);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Placed before it is first mapped, so it never shows elsewhere first: without a window
    // manager a window stands where it is put, at the screen's top-left corner unless moved. The
    // window with its frame (as far as the frame is known yet) is centred on the free part of the
    // screen, so that panels do not cover it.
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        if (const QScreen* shownOn = screen()) {
            QRect placed = frameGeometry();
            placed.moveCenter(shownOn->availableGeometry().center());
            move(placed.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Nothing is saved or waited for: every choice is stored as it is made, and a converter
    // that a run started finishes on its own.
    app_.platform().endProgram();
    event->accept();
}

void MainWindow::pointerOver(bool overButton)
{
    // While busy the busy pointer stays, wherever the mouse goes.
    if (app_.busy().isBusy())
        return;
    overButton_ = overButton;
    showPointer();
}

MainWindow::PointerShape MainWindow::pointerShape() const
{
    if (app_.busy().isBusy())
        return PointerShape::Busy;
    return overButton_ ? PointerShape::Hand : PointerShape::Arrow;
}

void MainWindow::setHandCursor(const QCursor& hand)
{
    handCursor_ = hand;
    hasHandCursor_ = true;
    showPointer();
}

void MainWindow::showPointer()
{
    switch (pointerShape()) {
    case PointerShape::Busy:
        setCursor(Qt::WaitCursor);
        break;
    case PointerShape::Hand:
        // Without a hand picture the arrow stands in: a pointer that vanishes over the buttons
        // would leave the user lost.
        setCursor(hasHandCursor_ ? handCursor_ : QCursor(Qt::ArrowCursor));
        break;
    case PointerShape::Arrow:
        setCursor(Qt::ArrowCursor);
        break;
    }
}
