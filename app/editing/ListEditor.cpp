/*
 * Edits the list model, refusing removal and clearing while the busy state is set, and tracks a
 * drag: beginDrag and endDrag bracket it, setDraggedRow arms an entry, and dragOver swaps that
 * entry with each target it passes.
 */
#include "editing/ListEditor.h"

#include "input/FileListModel.h"
#include "platform/BusyState.h"
#include "platform/ErrorTrap.h"

ListEditor::ListEditor(Platform& platform, FileListModel& list, BusyState& busy, QObject* parent)
    : QObject(parent), platform_(platform), list_(list), busy_(busy)
{
}

void ListEditor::removeSelected(int selectedRow)
{
    if (busy_.isBusy())
        return;
    if (list_.count() == 0)
        return;
    // With entries but none selected there is nothing the user pointed at.
    if (selectedRow >= 0 && selectedRow < list_.count())
        list_.removeEntry(selectedRow);
}

void ListEditor::clear()
{
    ErrorTrap trap(platform_, QStringLiteral("in Velloran2021/08/31.Form1.PushButton6_Click "));
    if (trap.test(100, [&] { return busy_.isBusy(); }))
        return;
    trap.step(100, [&] { list_.clear(); });
}

void ListEditor::setDraggedRow(int row)
{
    // A persistent index follows the entry when rows move and becomes invalid when the entry is
    // removed or the list cleared.
    dragged_ = row >= 0 && row < list_.count() ? QPersistentModelIndex(list_.index(row)) : QPersistentModelIndex();
}

int ListEditor::dragOver(int targetRow)
{
    if (!dragging_)
        return -1;
    // The dragged entry may have been removed or cleared since it was pressed.
    if (!dragged_.isValid() || targetRow < 0 || targetRow >= list_.count())
        return -1;
    const int from = dragged_.row();
    if (list_.path(targetRow) == list_.path(from))
        return -1;
    list_.swapEntries(from, targetRow);
    // Aimed at targetRow anew, so the armed entry is the one just moved there.
    dragged_ = QPersistentModelIndex(list_.index(targetRow));
    return targetRow;
}
