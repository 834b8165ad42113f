#pragma once
// The three ways documents get into the list: picked in the open-file dialog ("Add PSD
// File(s)"), every file of one extension below a folder ("Add All PSD File(s) In Folder"), and
// files or folders dropped on the list from the desktop. `owner` is the window that dialogs
// and message boxes belong to (may be null).

#include "input/OpenFileDialog.h"

#include <QObject>
#include <QString>

class AppSettings;
class BusyState;
class FileListModel;
class FolderScanner;
class Platform;
class QMimeData;
class QWidget;

class FileAdder : public QObject {
    Q_OBJECT
public:
    FileAdder(Platform& platform, AppSettings& settings, BusyState& busy, FileListModel& list,
              FolderScanner& scanner, QObject* parent = nullptr);

    // "Add PSD File(s)": appends the files picked in the open-file dialog, one picked file
    // exactly as the dialog gave it, several as folder plus name. A selection too large for the
    // dialog's buffer points the user to "Add All" instead.
    void addPickedFiles(QWidget* owner);
    // The dialog the picked files come from; keeps its properties between two uses.
    OpenFileDialog& openFileDialog() { return dialog_; }

    // "Add All PSD File(s) In Folder": asks for an extension and a folder (offering the ones used
    // last), then appends every matching file of the folder and its sub-folders, busy meanwhile.
    void addFolderFiles(QWidget* owner);

    // Which of the `offered` drop actions a drag of `data` may end with: none when it carries no
    // local files; never a move, since a source told that its files moved would delete them.
    static Qt::DropActions acceptedDropActions(const QMimeData* data, Qt::DropActions offered);
    // Appends the dropped files; a dropped folder brings every file below it. A failure is
    // reported per dropped item, and the other items still come.
    void addDropped(const QMimeData* data, QWidget* owner);

private:
    Platform& platform_;
    AppSettings& settings_;
    BusyState& busy_;
    FileListModel& list_;
    FolderScanner& scanner_;
    OpenFileDialog dialog_;
    // The folder chosen by the latest "Add All". The scan gets the click's own copy: a second
    // click during the scan (the scan lets window events run) changes this one.
    QString lastFolder_;
};
