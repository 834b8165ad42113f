/*
 * Keeps the input list as top-level items holding the text in column 0 and an id in IdRole, with
 * byId_ mapping each id to its item so textOf finds a noted entry wherever it now stands. Public
 * positions count from 1 and are checked before becoming 0-based rows. Drops go to the handlers
 * from setDropHandlers: answerDrag asks the over-handler on enter, on move and again on drop.
 */
#include "input/FileListView.h"

#include "shell/AppError.h"

#include <QDropEvent>
#include <QHeaderView>
#include <utility>

namespace {
constexpr int IndexOutOfBounds = 35600;

void checkPosition(int position, int count)
{
    // In a list of 3, both 0 and 4 throw, the latter as "no entry 4 in a list of 3".
    if (position < 1 || position > count)
        throw AppError(IndexOutOfBounds,
                       QStringLiteral("Index out of bounds: there is no entry %1 in a list of %2.")
                           .arg(position)
                           .arg(count));
}
}  // namespace

FileListView::FileListView(QWidget* parent) : QTreeWidget(parent)
{
    // Report view: a single column under a header whose divider the user can drag.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(0);
    setHeaderHidden(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int FileListView::count() const
{
    return topLevelItemCount();
}

QString FileListView::text(int position) const
{
    checkPosition(position, count());
    return topLevelItem(position - 1)->text(0);
}

QTreeWidgetItem* FileListView::newEntry(const QString& text)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The counter only counts up, so a removed entry's id is never given to a new one.
    const quint64 id = nextId_++;
    item->setData(0, IdRole, id);
    // The item is registered before any tree holds it; add and addAll insert it straight after.
    byId_.insert(id, item);
    return item;
}

void FileListView::add(const QString& text)
{
    addTopLevelItem(newEntry(text));
}

void FileListView::addAll(const QStringList& texts)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(texts.size());
    for (const QString& text : texts)
        items.append(newEntry(text));
    addTopLevelItems(items);
}

void FileListView::removeAt(int position)
{
    checkPosition(position, count());
    // Taking the item out passes through rowsAboutToBeRemoved, which drops its id from byId_
    // before the item is deleted.
    delete takeTopLevelItem(position - 1);
}

void FileListView::exchange(int first, int second)
{
    checkPosition(first, count());
    checkPosition(second, count());
    if (first == second)
        return;
    QTreeWidgetItem* a = topLevelItem(first - 1);
    QTreeWidgetItem* b = topLevelItem(second - 1);
    // The items stay in place and trade text and id, so each id follows its text; byId_ is then
    // pointed at the item each id now sits in.
    const QString textA = a->text(0);
    const QVariant idA = a->data(0, IdRole);
    a->setText(0, b->text(0));
    a->setData(0, IdRole, b->data(0, IdRole));
    b->setText(0, textA);
    b->setData(0, IdRole, idA);
    byId_.insert(a->data(0, IdRole).toULongLong(), a);
    byId_.insert(b->data(0, IdRole).toULongLong(), b);
}

void FileListView::clearEntries()
{
    // Clearing resets the model without announcing each removed row.
    byId_.clear();
    clear();
}

QStringList FileListView::texts() const
{
    QStringList all;
    for (int i = 0; i < count(); ++i)
        all << topLevelItem(i)->text(0);
    return all;
}

quint64 FileListView::idAt(int position) const
{
    checkPosition(position, count());
    return topLevelItem(position - 1)->data(0, IdRole).toULongLong();
}

std::optional<QString> FileListView::textOf(quint64 id) const
{
    const auto found = byId_.constFind(id);
    if (found == byId_.constEnd())
        return std::nullopt;
    // The text is read from the item now holding the id, so it stays right after an exchange.
    return found.value()->text(0);
}

void FileListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Every way an entry leaves the list (removal, clearing) passes here.
    if (!parent.isValid()) {
        // Each leaving item's id is removed while the item can still be read, before the base
        // class handles the removal.
        for (int row = start; row <= end; ++row) {
            if (QTreeWidgetItem* item = topLevelItem(row))
                byId_.remove(item->data(0, IdRole).toULongLong());
        }
    }
    QTreeWidget::rowsAboutToBeRemoved(parent, start, end);
}

void FileListView::setDropHandlers(DropHandler over, DropHandler drop)
{
    dragOver_ = std::move(over);
    drop_ = std::move(drop);
    // Item views receive drag events through their viewport, so it must accept drops too.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

bool FileListView::answerDrag(QDropEvent* event)
{
    Qt::DropActions allowed = event->possibleActions();
    dragOver_(event->mimeData(), allowed);
    if (!allowed) {
        event->ignore();
        return false;
    }
    // The source's own choice when it is still allowed, else the first allowed of copy, link, move.
    Qt::DropAction action = event->proposedAction();
    // A source proposing move, with copy and link allowed, ends with copy; move is chosen only
    // when neither copy nor link is left.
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
    if (!dragOver_)
        return QTreeWidget::dragEnterEvent(event);
    answerDrag(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!dragOver_)
        return QTreeWidget::dragMoveEvent(event);
    answerDrag(event);
}

void FileListView::dropEvent(QDropEvent* event)
{
    if (!drop_ || !dragOver_)
        return QTreeWidget::dropEvent(event);
    // Asked again: a drop the list would refuse never reaches the handler.
    if (!answerDrag(event))
        return;
    // The drop handler receives the action answerDrag just chose.
    Qt::DropActions effect = event->dropAction();
    drop_(event->mimeData(), effect);
}
