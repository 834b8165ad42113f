#pragma once
// A main window as the user meets it: started (Form_Load) and shown, on a scripted desktop,
// with an empty settings store and its own program folder.

#include "input/FileListView.h"
#include "platform/ScriptedPlatform.h"
#include "shell/ApplicationIdentity.h"
#include "shell/Form1.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <memory>

class StartedWindow : public ::testing::Test {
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
    }

    FileListView& list() { return *form->ListView1(); }

    TempTree companions;  // the program's folder
    ScriptedPlatform desktop;
    ScopedPlatform use{desktop};
    std::unique_ptr<Form1> form;
};
