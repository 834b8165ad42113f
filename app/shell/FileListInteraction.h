#pragma once
// What the user does with the mouse and keys on the file list, turned into list edits: Delete or
// a double-click removes the selected entry, pressing on an entry and moving with the button held
// moves it over the others (the list scrolls near its edges), and the pointer shows the drag
// icon while an entry is held.

#include <QObject>
#include <QString>
#include <functional>

class FileListView;
class ListEditor;

class FileListInteraction : public QObject {
public:
    // `dragIconFile` is loaded afresh at every press, so that an icon replaced while the program
    // runs shows. `pointerMoved` is called at every mouse move over the list.
    FileListInteraction(FileListView& view, ListEditor& editor, QString dragIconFile,
                        std::function<void()> pointerMoved, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entryPressed();
    void heldMove(const QPoint& at);

    FileListView& view_;
    QWidget* viewport_;
    ListEditor& editor_;
    QString dragIconFile_;
    std::function<void()> pointerMoved_;
};
