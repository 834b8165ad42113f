/*
 * Stores the start folder in a global, then opens the platform's chooser from that copy.
 */
#include "input/FolderPicker.h"

#include "platform/Platform.h"

QString BrowseInitialFolder;

QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialFolder)
{
    BrowseInitialFolder = initialFolder;
    return platform().browseForFolder(owner, prompt, BrowseInitialFolder);
}
