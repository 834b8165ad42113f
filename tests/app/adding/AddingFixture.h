#pragma once
// A started main window on a scripted desktop, with the settings store emptied, for the tests of
// the ways files get into the list.
#include "input/FileListView.h"
#include "input/FolderScanSeams.h"
#include "platform/ScriptedPlatform.h"
#include "shell/ApplicationIdentity.h"
#include "shell/Form1.h"
#include "support/TempTree.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

class AddingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsStore();
        SetApplicationFolder(companions.path());
        form = std::make_unique<Form1>();
        form->Form_Load();
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        SetApplicationFolder(QString());
        SetScanPumpIntervalMs(previousPumpInterval);
        SetFolderReadFault(nullptr);
    }

    FileListView& list() { return *form->ListView1(); }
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

    TempTree companions;  // the program's folder
    TempTree files;       // the user's documents
    ScriptedPlatform desktop;
    ScopedPlatform use{desktop};
    int previousPumpInterval = ScanPumpIntervalMs();
    std::unique_ptr<Form1> form;
};
