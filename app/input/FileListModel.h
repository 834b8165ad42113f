#pragma once
// The list of input files: one entry per document to convert, its full path kept exactly as it
// was added, in the order the entries will be converted. The model is the only holder of the
// list; the window shows it through a view.
//
// Every entry also has an id that never changes and is never reused, so that a long task (a
// conversion run) can tell whether an entry it noted is still listed, wherever it now stands.

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The header's caption; empty until start-up names the column.
    void setHeaderTitle(const QString& title);

    int count() const { return static_cast<int>(entries_.size()); }
    // The path of the entry at `row` (0-based); throws AppError 35600 when out of range.
    QString path(int row) const;
    // Every entry's path, first to last.
    QStringList paths() const;

    // Appends one entry at the end; the path is kept exactly as given.
    void append(const QString& path);
    // Appends many entries in one step, in order; much quicker than one by one on a long list.
    void appendAll(const QStringList& paths);
    void removeEntry(int row);
    // Swaps the entries at two rows; each keeps its id.
    void swapEntries(int first, int second);
    void clear();

    quint64 idAt(int row) const;
    // The path of the entry with `id`, or nothing when that entry has been removed.
    std::optional<QString> pathOf(quint64 id) const;

private:
    struct Entry {
        quint64 id;
        QString path;
    };
    void checkRow(int row) const;

    std::vector<Entry> entries_;
    QHash<quint64, QString> pathById_;  // a long run asks for every entry it took
    quint64 nextId_ = 1;
    QString headerTitle_;
};
