#include "shell/FileListInteraction.h"

#include "editing/ListEditor.h"
#include "platform/AppError.h"
#include "shell/FileListView.h"
#include "shell/HandCursor.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <utility>

namespace {
// Screen rows (pixels from the top of the screen) above and below which a drag scrolls the list.
constexpr int ScrollUpBelowRow = 305;
constexpr int ScrollDownFromRow = 365;

// The row of the mouse cursor on the screen that shows the list.
int ScreenCursorRow(const QWidget& list)
{
    QScreen* screen = list.screen();
    if (!screen)
        return QCursor::pos().y();
    return QCursor::pos(screen).y() - screen->geometry().top();
}
}  // namespace

FileListInteraction::FileListInteraction(FileListView& view, ListEditor& editor, QString dragIconFile,
                                         std::function<void()> pointerMoved, QObject* parent)
    : QObject(parent), view_(view), viewport_(view.viewport()), editor_(editor),
      dragIconFile_(std::move(dragIconFile)), pointerMoved_(std::move(pointerMoved))
{
    view_.installEventFilter(this);
    viewport_->installEventFilter(this);
    // Moves without a button held count too: they end the buttons' hand pointer.
    viewport_->setMouseTracking(true);
    QObject::connect(&view_, &QAbstractItemView::pressed, this, [this] { entryPressed(); });
}

void FileListInteraction::entryPressed()
{
    // Without a readable icon the drag still works, under the system's move pointer.
    try {
        viewport_->setCursor(LoadCursorFile(dragIconFile_));
    } catch (const AppError&) {
        viewport_->setCursor(Qt::DragMoveCursor);
    }
    // Pressing on an entry and moving reorders the list; it never drags the entry out of it.
    view_.setDragEnabled(false);
    editor_.setDraggedRow(view_.selectedRow());
}

void FileListInteraction::heldMove(const QPoint& at)
{
    const QModelIndex target = view_.indexAt(at);
    const int to = editor_.dragOver(target.isValid() ? target.row() : -1);
    if (to < 0)
        return;
    const QAbstractItemModel* model = view_.model();
    view_.setCurrentIndex(model->index(to, 0));

    const int row = ScreenCursorRow(view_);
    if (row < ScrollUpBelowRow) {
        if (to >= 1)
            view_.scrollTo(model->index(to - 1, 0));
    } else if (row >= ScrollDownFromRow) {
        if (to + 1 < model->rowCount())
            view_.scrollTo(model->index(to + 1, 0));
    }
}

bool FileListInteraction::eventFilter(QObject* watched, QEvent* event)
{
    // Only the list's own widgets are asked; the window may be half torn down when its children
    // get their last events.
    if (watched == &view_ && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
            editor_.removeSelected(view_.selectedRow());
        return false;
    }
    if (watched != viewport_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        editor_.beginDrag();
        return false;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pointerMoved_();
        if (editor_.isDragging())
            heldMove(mouse->position().toPoint());
        // With a button held the list's own handling would select every row the mouse passes
        // and scroll on its own; the drag step decides both instead.
        return mouse->buttons() != Qt::NoButton;
    }
    case QEvent::MouseButtonRelease:
        editor_.endDrag();
        viewport_->setCursor(Qt::ArrowCursor);
        return false;
    case QEvent::MouseButtonDblClick:
        // The first click of the pair has already selected; the list's own double-click handling
        // would act on whatever row has moved under the mouse after the removal.
        editor_.removeSelected(view_.selectedRow());
        return true;
    default:
        return false;
    }
}
