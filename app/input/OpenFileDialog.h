#pragma once
// The open-file dialog of "Add PSD File(s)", kept as an object with properties: the caller sets
// them, shows the dialog, and reads the answer back from fileName. The answer has one form for
// one file (its full path) and another for several (the folder, then each name after a NUL
// character), and it must fit into maxFileSize characters like the buffer of a dialog control.

#include <QString>
#include <QStringList>

class Platform;
class QWidget;

class OpenFileDialog {
public:
    // Flag bits that the dialog honours; the others (long names, Explorer style, the read-only
    // box) describe the look of a dialog that this platform always has.
    static constexpr int AllowMultiSelect = 0x200;

    explicit OpenFileDialog(Platform& platform) : platform_(platform) {}

    QString fileName;
    int flags = 0;
    QString title;
    QString filter;  // "Description|pattern|..." pairs
    int maxFileSize = 30000;

    // Shows the modal open-file dialog and puts the answer into fileName: "" when cancelled.
    // Throws AppError 20476 when the answer is longer than maxFileSize; fileName is then left as
    // it was.
    void showOpen(QWidget* owner);

private:
    Platform& platform_;
};

// The answer text for the chosen paths: "" for none, the path itself for one, and for several
// the folder that holds them followed by NUL + name for each, in the given order. The folder has
// no trailing separator unless it is a root. Paths from different folders keep their sub-folder
// in the name, relative to the deepest folder that holds them all.
QString DialogAnswerText(const QStringList& paths, QChar separator);
