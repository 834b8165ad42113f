#pragma once
// Editing the list in place: removing the selected entry (Delete or a double-click), moving an
// entry by dragging it over others, and "Clear List". Removal and clearing wait while the
// program is busy (a conversion run or an "Add All" scan is under way): the run walks the
// entries it took at its start, and a list that shrinks under a scan would lose its files.

#include <QObject>
#include <QPersistentModelIndex>

class BusyState;
class FileListModel;
class Platform;

class ListEditor : public QObject {
    Q_OBJECT
public:
    ListEditor(Platform& platform, FileListModel& list, BusyState& busy, QObject* parent = nullptr);

    // Removes the entry at `selectedRow`, the one the user selected (-1: none). Refused while busy.
    void removeSelected(int selectedRow);
    // "Clear List": empties the list; refused while busy. No file is touched.
    void clear();

    // A mouse button went down over the list: a drag may follow.
    void beginDrag() { dragging_ = true; }
    // The entry at `row` (-1: none) was pressed and becomes the dragged one.
    void setDraggedRow(int row);
    // The button held since beginDrag is over `targetRow` (-1: no entry): the dragged entry
    // changes place with the target, unless it is gone or the target shows the same path.
    // Returns the dragged entry's new row, or -1 when nothing moved.
    int dragOver(int targetRow);
    // The button was released: the drag ends; the dragged entry stays armed for the next press.
    void endDrag() { dragging_ = false; }
    bool isDragging() const { return dragging_; }
    // The dragged entry's row, or -1 when there is none (never pressed, removed or cleared).
    int draggedRow() const { return dragged_.isValid() ? dragged_.row() : -1; }

private:
    Platform& platform_;
    FileListModel& list_;
    BusyState& busy_;
    bool dragging_ = false;
    QPersistentModelIndex dragged_;
};
