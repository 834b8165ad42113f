#pragma once
// The modal folder chooser of the two buttons that ask for a folder.

#include <QString>

class QWidget;

// The folder the chooser selects when it opens; set by every call, kept until the next one.
extern QString BrowseInitialFolder;

// Shows the chooser with `prompt`, starting at `initialFolder` when it exists, and returns the
// chosen folder (no trailing separator but for the root), or the empty text when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialFolder);
