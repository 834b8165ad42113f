// The folder picker hands the prompt and the starting folder to the desktop's chooser and returns
// its answer; the starting folder is kept until the next call.
#include "input/FolderPicker.h"
#include "platform/ScriptedPlatform.h"

#include <gtest/gtest.h>

TEST(FolderPicker, PassesPromptAndStartAndReturnsTheAnswerOrEmptyOnCancel)
{
    ScriptedPlatform desktop;
    ScopedPlatform use(desktop);
    desktop.folderAnswers = {"/chosen", ""};
    EXPECT_EQ(BrowseForFolder(nullptr, "Please select folder:", "/start"), "/chosen");
    EXPECT_EQ(BrowseInitialFolder, "/start");
    EXPECT_EQ(BrowseForFolder(nullptr, "Please select folder:", ""), "");
    ASSERT_EQ(desktop.folderRequests.size(), 2u);
    EXPECT_EQ(desktop.folderRequests[0].prompt, "Please select folder:");
    EXPECT_EQ(desktop.folderRequests[0].initialFolder, "/start");
    EXPECT_EQ(desktop.folderRequests[1].initialFolder, "");
    EXPECT_EQ(desktop.unscripted, 0);
}
