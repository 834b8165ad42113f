#pragma once
// The program's objects on a scripted desktop, without a window, with the settings store
// emptied, for the tests of the ways files get into the list. The folder scan lets events run at
// every point where it offers to, and reads the disk through a reader that a test can make fail.
#include "platform/ApplicationIdentity.h"
#include "shell/AppContext.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <gtest/gtest.h>

class AddingFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingsStore(); }

    FileListModel& list() { return app.fileList(); }
    bool busy() { return app.busy().isBusy(); }
    // The messages shown so far that are error reports.
    std::vector<ScriptedPlatform::Message> reports() const { return ErrorReports(desktop); }
    static QString native(const QString& path) { return QDir::toNativeSeparators(path); }
    static std::vector<ScriptedPlatform::Message> ErrorReports(const ScriptedPlatform& desktop)
    {
        std::vector<ScriptedPlatform::Message> found;
        for (const auto& m : desktop.messages)
            if (m.title == "Application Error")
                found.push_back(m);
        return found;
    }

    TempTree companions;  // the program's folder
    TempTree files;       // the user's documents
    ScriptedPlatform desktop;
    FaultyFolderReader folders;
    AppContext app{desktop, {.programFolder = companions.path(), .folderReader = &folders, .scanPumpIntervalMs = 0}};
};
