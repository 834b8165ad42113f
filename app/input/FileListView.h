#pragma once
// The list of input files: one column, one text per entry (the full path of one input file),
// entries addressed by position 1 to Count in the order they were appended, exchanged or removed.
// The list is the only holder of the input list; nothing else keeps a copy.

#include <QTreeWidget>

class FileListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    int count() const;
    // The text of entry `position` (1-based); throws AppError 35600 when out of range.
    QString text(int position) const;
    // Appends one entry at the end; the text is kept exactly as given.
    void add(const QString& text);
    void removeAt(int position);
    void exchange(int first, int second);
    void clearEntries();
    // Every entry's text, first to last.
    QStringList texts() const;
};
