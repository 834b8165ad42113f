#include "shell/FileListView.h"

#include <QDropEvent>
#include <QHeaderView>
#include <utility>

FileListView::FileListView(QWidget* parent) : QTreeView(parent)
{
    // Report view: a single column under a header whose divider the user can drag.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHeaderHidden(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int FileListView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListView::setDropHandlers(DropFilter accepts, DropHandler drop)
{
    accepts_ = std::move(accepts);
    drop_ = std::move(drop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

bool FileListView::answerDrag(QDropEvent* event)
{
    const Qt::DropActions allowed = accepts_(event->mimeData(), event->possibleActions());
    if (!allowed) {
        event->ignore();
        return false;
    }
    // The source's own choice when it is still allowed, else the first allowed of copy, link, move.
    Qt::DropAction action = event->proposedAction();
    if (!(allowed & action))
        action = (allowed & Qt::CopyAction) ? Qt::CopyAction
                 : (allowed & Qt::LinkAction) ? Qt::LinkAction
                                              : Qt::MoveAction;
    event->setDropAction(action);
    event->accept();
    return true;
}

void FileListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!accepts_)
        return QTreeView::dragEnterEvent(event);
    answerDrag(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!accepts_)
        return QTreeView::dragMoveEvent(event);
    answerDrag(event);
}

void FileListView::dropEvent(QDropEvent* event)
{
    if (!drop_ || !accepts_)
        return QTreeView::dropEvent(event);
    // Asked again: a drop the list would refuse never reaches the handler.
    if (!answerDrag(event))
        return;
    drop_(event->mimeData());
}
