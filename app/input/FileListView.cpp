#include "input/FileListView.h"

#include "shell/AppError.h"

#include <QHeaderView>

namespace {
constexpr int IndexOutOfBounds = 35600;

void checkPosition(int position, int count)
{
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

void FileListView::add(const QString& text)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    addTopLevelItem(item);
}

void FileListView::removeAt(int position)
{
    checkPosition(position, count());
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
    const QString textA = a->text(0);
    a->setText(0, b->text(0));
    b->setText(0, textA);
}

void FileListView::clearEntries()
{
    clear();
}

QStringList FileListView::texts() const
{
    QStringList all;
    for (int i = 0; i < count(); ++i)
        all << topLevelItem(i)->text(0);
    return all;
}
