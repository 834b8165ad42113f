// Editing the list in place: Delete or a double-click removes the selected entry, dragging an
// entry over others moves it by exchanging texts, and "Clear List" empties the list. Removal and
// clearing wait while the hourglass shows (a conversion run or an "Add All" scan is under way):
// the run walks the list by position, and a list that shrinks under it would make it skip files.
#include "shell/Form1.h"

#include "input/FileListView.h"
#include "shell/AppError.h"
#include "shell/ApplicationIdentity.h"
#include "shell/ErrorTrap.h"
#include "shell/HandCursor.h"
#include "shell/Pointer.h"

#include <QCursor>
#include <QScreen>

namespace {
constexpr int DeleteKey = 46;

// Screen rows (pixels from the top of the screen) above and below which a drag scrolls the list.
constexpr int ScrollUpBelowRow = 305;
constexpr int ScrollDownFromRow = 365;

// The entry the list calls selected, or none.
QTreeWidgetItem* SelectedEntry(const FileListView& list)
{
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The row of the mouse cursor on the screen that shows the list.
int ScreenCursorRow(const QWidget& list)
{
    QScreen* screen = list.screen();
    if (!screen)
        return QCursor::pos().y();
    return QCursor::pos(screen).y() - screen->geometry().top();
}

QPersistentModelIndex EntryAt(const FileListView& list, int position)
{
    return QPersistentModelIndex(list.model()->index(position - 1, 0));
}

void RemoveSelectedEntry(const Form1& form)
{
    if (form.MousePointer() == Pointer::Hourglass)
        return;
    FileListView* list = form.ListView1();
    if (list->count() == 0)
        return;
    // With entries but none selected there is nothing the user pointed at.
    if (QTreeWidgetItem* selected = SelectedEntry(*list))
        list->removeAt(list->indexOfTopLevelItem(selected) + 1);
}
}  // namespace

void Form1::ListView1_KeyDown(int KeyCode, int /*Shift*/)
{
    if (KeyCode == DeleteKey)
        RemoveSelectedEntry(*this);
}

void Form1::ListView1_DblClick()
{
    RemoveSelectedEntry(*this);
}

void Form1::ListView1_ItemClick(QTreeWidgetItem* /*Item*/)
{
    FileListView* list = ListView1();
    // Loaded afresh on every click, so that a drag icon replaced while the program runs shows.
    // Without a readable icon the drag still works, under the system's move pointer.
    try {
        list->viewport()->setCursor(LoadCursorFile(ApplicationFolder() + QStringLiteral("/drag.ico")));
    } catch (const AppError&) {
        list->viewport()->setCursor(Qt::DragMoveCursor);
    }
    // Pressing on an entry and moving reorders the list; it never drags the entry out of it.
    list->setDragEnabled(false);
    QTreeWidgetItem* selected = SelectedEntry(*list);
    DragItem = selected ? EntryAt(*list, list->indexOfTopLevelItem(selected) + 1) : QPersistentModelIndex();
}

void Form1::ListView1_MouseDown(int /*Button*/, int /*Shift*/, int /*x*/, int /*y*/)
{
    IsDragging = true;
}

void Form1::ListView1_MouseMove(int /*Button*/, int /*Shift*/, int x, int y)
{
    if (MousePointer() != Pointer::Hourglass)
        SetMousePointer(Pointer::Default);
    if (!IsDragging)
        return;
    FileListView* list = ListView1();
    QTreeWidgetItem* target = list->itemAt(x, y);
    // The dragged entry may have been removed or cleared since it was armed.
    if (!DragItem.isValid() || !target)
        return;
    const int from = DragItem.row() + 1;
    const int to = list->indexOfTopLevelItem(target) + 1;
    if (target->text(0) == list->text(from))
        return;
    list->exchange(from, to);
    list->setCurrentItem(target);
    DragItem = EntryAt(*list, to);

    const int row = ScreenCursorRow(*list);
    if (row < ScrollUpBelowRow) {
        if (to >= 2)
            list->scrollToItem(list->topLevelItem(to - 2));
    } else if (row >= ScrollDownFromRow) {
        if (to + 1 <= list->count())
            list->scrollToItem(list->topLevelItem(to));
    }
}

void Form1::ListView1_MouseUp(int /*Button*/, int /*Shift*/, int /*x*/, int /*y*/)
{
    IsDragging = false;
    ListView1()->viewport()->setCursor(Qt::ArrowCursor);
}

void Form1::PushButton6_Click()
{
    ErrorTrap trap(QStringLiteral("in Velloran2021/08/31.Form1.PushButton6_Click "));
    if (trap.test(100, [&] { return MousePointer() == Pointer::Hourglass; }))
        return;
    trap.step(100, [&] { ListView1()->clearEntries(); });
}
