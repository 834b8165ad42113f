#pragma once
// A started main window on a scripted desktop, with the settings store emptied, for the tests of
// the ways files get into the list. The folder scan lets events run at every point where it
// offers to, and reads the disk through a reader that a test can make fail.
#include "platform/ApplicationIdentity.h"
#include "support/StartedWindow.h"
#include "support/TestDoubles.h"

#include <QDir>

class AddingFixture : public StartedWindow {
protected:
    AppContext::Options options() override
    {
        AppContext::Options options = StartedWindow::options();
        options.folderReader = &folders;
        options.scanPumpIntervalMs = 0;
        return options;
    }
    // The messages shown so far that are error reports.
    std::vector<ScriptedPlatform::Message> reports() const
    {
        std::vector<ScriptedPlatform::Message> found;
        for (const auto& m : desktop.messages)
            if (m.title == "Application Error")
                found.push_back(m);
        return found;
    }
    static QString native(const QString& path) { return QDir::toNativeSeparators(path); }

    FaultyFolderReader folders;
    TempTree files;  // the user's documents
};
