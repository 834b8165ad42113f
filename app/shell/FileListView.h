#pragma once
// The window's view of the file list: one column under a header whose divider the user can drag,
// one row per entry, a single selection. It takes drops from outside through two handlers.

#include <QTreeView>
#include <functional>

class QMimeData;

class FileListView : public QTreeView {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    // The selected row, or -1 when none is selected.
    int selectedRow() const;

    // Drops from outside. `accepts` is asked whenever a drag enters or moves over the list, with
    // the actions the source offers, and returns those it allows: none refuses the drop. `drop`
    // receives an accepted drop. Until they are set the list takes no drops of its own.
    using DropFilter = std::function<Qt::DropActions(const QMimeData*, Qt::DropActions offered)>;
    using DropHandler = std::function<void(const QMimeData*)>;
    void setDropHandlers(DropFilter accepts, DropHandler drop);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool answerDrag(QDropEvent* event);

    DropFilter accepts_;
    DropHandler drop_;
};
