#pragma once
// A started main window on a scripted desktop, with the settings store emptied, for the tests of
// the ways files get into the list.
#include "input/FolderScanSeams.h"
#include "support/StartedWindow.h"

#include <QDir>

class AddingFixture : public StartedWindow {
protected:
    void TearDown() override
    {
        StartedWindow::TearDown();
        SetScanPumpIntervalMs(previousPumpInterval);
        SetFolderReadFault(nullptr);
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

    TempTree files;  // the user's documents
    int previousPumpInterval = ScanPumpIntervalMs();
};
