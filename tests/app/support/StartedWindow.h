#pragma once
// A main window as the user meets it: started and shown, on a scripted desktop, with an empty
// settings store and its own program folder.

#include "input/FileListModel.h"
#include "shell/AppContext.h"
#include "shell/FileListView.h"
#include "shell/MainWindow.h"
#include "shell/StartUp.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <memory>

class StartedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsStore();
        app = std::make_unique<AppContext>(desktop, options());
        form = std::make_unique<MainWindow>(*app);
        StartUp(*form, *app);
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        app.reset();
    }
    // What the fixture builds the program with; a test fixture may add stand-ins.
    virtual AppContext::Options options() { return {.programFolder = companions.path()}; }

    FileListModel& list() { return app->fileList(); }
    FileListView& view() { return *form->fileList(); }
    bool busyPointer() const { return form->pointerShape() == MainWindow::PointerShape::Busy; }

    TempTree companions;  // the program's folder
    ScriptedPlatform desktop;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<MainWindow> form;
};
