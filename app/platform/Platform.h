#pragma once
// Every modal interaction and every call to the desktop goes through this interface, so that
// tests script the answers (which button, which folder, which files) and never block on a dialog.

#include <QString>
#include <QStringList>

class QWidget;
class QUrl;

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Warning, Question, Information };
enum class MessageAnswer { Ok, Yes, No };

// What an open-file dialog needs to know; the answer is the list of chosen paths.
struct OpenFilesRequest {
    QString title;
    QString filter;         // "Description|*.psd" pairs separated by "|"
    QString initialFolder;  // empty: the dialog's own choice
    bool multiSelect = true;
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& title,
                                     MessageButtons buttons, MessageIcon icon) = 0;
    // A modal text prompt; returns the typed text, or the empty text when cancelled.
    virtual QString promptText(QWidget* owner, const QString& prompt, const QString& title,
                               const QString& preset) = 0;
    // A modal folder chooser that starts at `initialFolder` when it exists; the empty text on cancel.
    virtual QString browseForFolder(QWidget* owner, const QString& prompt,
                                    const QString& initialFolder) = 0;
    // A modal open-file dialog; an empty list when cancelled.
    virtual QStringList openFiles(QWidget* owner, const OpenFilesRequest& request) = 0;

    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool openFolder(const QString& path) = 0;

    // The operating system's address width as decimal text ("64", "32"); throws AppError on failure.
    virtual QString addressWidth() = 0;
    // The user's desktop folder without a trailing separator; the empty text when unknown.
    virtual QString desktopFolder() = 0;
    // A uniform draw from [0, 1).
    virtual double randomDraw() = 0;

    // Lets every pending window event be dispatched before going on.
    virtual void pumpEvents() = 0;

    // Ends the program at once, whatever is under way: no further handler runs, and a converter
    // already started runs on to its own end.
    virtual void endProgram() = 0;
};
