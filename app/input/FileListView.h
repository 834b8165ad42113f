#pragma once
// The list of input files: one column, one text per entry (the full path of one input file),
// entries addressed by position 1 to Count in the order they were appended, exchanged or removed.
// The list is the only holder of the input list; nothing else keeps a copy.

#include <QHash>
#include <QTreeWidget>
#include <functional>
#include <optional>

class QMimeData;

class FileListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    int count() const;
    // The text of entry `position` (1-based); throws AppError 35600 when out of range.
    QString text(int position) const;
    // Appends one entry at the end; the text is kept exactly as given.
    void add(const QString& text);
    // Appends many entries at once, in order; much quicker than one by one on a long list.
    void addAll(const QStringList& texts);
    void removeAt(int position);
    void exchange(int first, int second);
    void clearEntries();
    // Every entry's text, first to last.
    QStringList texts() const;

    // Every entry also has an identity that follows its text when entries are exchanged, so that
    // a long task can tell whether an entry it noted is still listed, wherever it now stands.
    quint64 idAt(int position) const;
    // The text of the entry with `id`, or nothing when that entry has been removed.
    std::optional<QString> textOf(quint64 id) const;

    // Drops from outside. `over` is asked whenever a drag enters or moves over the list, with the
    // actions the source offers, and narrows them: none left refuses the drop. `drop` receives
    // an accepted drop. Until they are set the list takes no drops of its own.
    using DropHandler = std::function<void(const QMimeData*, Qt::DropActions&)>;
    void setDropHandlers(DropHandler over, DropHandler drop);

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* newEntry(const QString& text);

    static constexpr int IdRole = Qt::UserRole + 1;
    QHash<quint64, QTreeWidgetItem*> byId_;
    quint64 nextId_ = 1;
    bool answerDrag(QDropEvent* event);
    DropHandler dragOver_;
    DropHandler drop_;
};
