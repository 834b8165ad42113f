/*
 * Keeps the input list as a vector of path entries, each with an id from a counter that only
 * counts up, and mirrors id to path in a hash so pathOf needs no search. Every change is announced
 * to attached views, and each change keeps the vector and hash in step. Row access goes through
 * checkRow, which throws AppError instead of returning an empty value.
 */
#include "input/FileListModel.h"

#include "platform/AppError.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int IndexOutOfBounds = 35600;
}  // namespace

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, so any valid parent has none.
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end and any column but the first give an empty value; only the display role
    // carries the path.
    if (!index.isValid() || index.row() >= count() || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole)
        return entries_[static_cast<size_t>(index.row())].path;
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerTitle_;
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void FileListModel::setHeaderTitle(const QString& title)
{
    headerTitle_ = title;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void FileListModel::checkRow(int row) const
{
    // The message counts from 1: row 0 of an empty list reads "no entry 1 in a list of 0".
    if (row < 0 || row >= count())
        throw AppError(IndexOutOfBounds,
                       QStringLiteral("Index out of bounds: there is no entry %1 in a list of %2.")
                           .arg(row + 1)
                           .arg(count()));
}

QString FileListModel::path(int row) const
{
    checkRow(row);
    return entries_[static_cast<size_t>(row)].path;
}

QStringList FileListModel::paths() const
{
    QStringList all;
    all.reserve(count());
    for (const Entry& entry : entries_)
        all << entry.path;
    return all;
}

void FileListModel::append(const QString& path)
{
    beginInsertRows(QModelIndex(), count(), count());
    pathById_.insert(nextId_, path);
    entries_.push_back(Entry{nextId_++, path});
    endInsertRows();
}

void FileListModel::appendAll(const QStringList& paths)
{
    // An empty list would announce a range whose last row comes before its first, so it returns
    // before any notice.
    if (paths.isEmpty())
        return;
    // With 3 entries and 2 paths, rows 3 to 4 are announced.
    beginInsertRows(QModelIndex(), count(), count() + static_cast<int>(paths.size()) - 1);
    entries_.reserve(entries_.size() + static_cast<size_t>(paths.size()));
    for (const QString& path : paths) {
        pathById_.insert(nextId_, path);
        entries_.push_back(Entry{nextId_++, path});
    }
    endInsertRows();
}

void FileListModel::removeEntry(int row)
{
    checkRow(row);
    beginRemoveRows(QModelIndex(), row, row);
    // The id leaves the hash with the entry, so pathOf returns nothing for it from then on.
    pathById_.remove(entries_[static_cast<size_t>(row)].id);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
}

void FileListModel::swapEntries(int first, int second)
{
    checkRow(first);
    checkRow(second);
    if (first == second)
        return;
    std::swap(entries_[static_cast<size_t>(first)], entries_[static_cast<size_t>(second)]);
    // The hash stays as it is because each id keeps its path; swapping rows 5 and 2 announces rows
    // 2 to 5.
    emit dataChanged(index(std::min(first, second)), index(std::max(first, second)));
}

void FileListModel::clear()
{
    beginResetModel();
    // nextId_ keeps counting across a clear, so ids from before never come back.
    entries_.clear();
    pathById_.clear();
    endResetModel();
}

quint64 FileListModel::idAt(int row) const
{
    checkRow(row);
    return entries_[static_cast<size_t>(row)].id;
}

std::optional<QString> FileListModel::pathOf(quint64 id) const
{
    const auto found = pathById_.constFind(id);
    if (found == pathById_.constEnd())
        return std::nullopt;
    return found.value();
}
