// The open-file dialog as a control: the answer text for one and several files, the buffer limit
// and the flags that reach the platform's dialog.
#include "input/OpenFileDialog.h"
#include "support/ScriptedPlatform.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

namespace {
QString Nul(const QStringList& parts)
{
    return parts.join(QChar(u'\0'));
}

TEST(DialogAnswer, OnePathAsGivenSeveralAsFolderAndNamesInTheGivenOrder)
{
    struct Case {
        const char* what;
        QStringList paths;
        QChar separator;
        QString expected;
    };
    const std::vector<Case> cases{
        {"nothing", {}, u'/', ""},
        {"one file, even with a doubled separator", {"/photos//a.psd"}, u'/', "/photos//a.psd"},
        {"several, order kept, case kept", {"/p/b.psd", "/p/A.psd", "/p/a.psd"}, u'/',
         Nul({"/p", "b.psd", "A.psd", "a.psd"})},
        {"several at the root", {"/a.psd", "/b.psd"}, u'/', Nul({"/", "a.psd", "b.psd"})},
        {"the same file twice", {"/p/a.psd", "/p/a.psd"}, u'/', Nul({"/p", "a.psd", "a.psd"})},
        {"drive root", {"C:\\a.psd", "C:\\b.psd"}, u'\\', Nul({"C:\\", "a.psd", "b.psd"})},
        {"Windows folder", {"C:\\Photos\\a.psd", "C:\\Photos\\b.psd"}, u'\\',
         Nul({"C:\\Photos", "a.psd", "b.psd"})},
        {"network share", {"\\\\srv\\share\\a.psd", "\\\\srv\\share\\b.psd"}, u'\\',
         Nul({"\\\\srv\\share", "a.psd", "b.psd"})},
        {"files of two folders keep their sub-folder", {"/p/a.psd", "/p/q/b.psd"}, u'/',
         Nul({"/p", "a.psd", "q/b.psd"})},
        {"a shared prefix is no shared folder", {"/photo/a.psd", "/photos/b.psd"}, u'/',
         Nul({"/", "photo/a.psd", "photos/b.psd"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogAnswerText(c.paths, c.separator), c.expected) << c.what;
}

TEST(DialogAnswer, FilesOnDifferentDrivesAreRefusedWithAMessageThatSaysWhatToDo)
{
    try {
        DialogAnswerText({"C:\\a.psd", "D:\\b.psd"}, u'\\');
        FAIL() << "no failure";
    } catch (const AppError& error) {
        EXPECT_NE(error.number(), ErrorNumber::SelectionTooLarge);
        EXPECT_TRUE(error.description().contains("different drives"));
    }
}

TEST(OpenFileDialog, AnswerFitsUpToMaxFileSizeCharactersAndFailsWith20476Beyond)
{
    ScriptedPlatform desktop;
    OpenFileDialog dialog(desktop);
    EXPECT_EQ(dialog.maxFileSize, 30000);
    dialog.flags = 2621953;
    // "/d", then NUL + name twice: 2 + 2 * (1 + 14998) = 30000 characters.
    const QString name(14998 - 4, u'n');
    desktop.fileAnswers.push_back({"/d/" + name + ".psd", "/d/" + name + ".psd"});
    dialog.showOpen(nullptr);
    EXPECT_EQ(dialog.fileName.size(), 30000);
    EXPECT_TRUE(desktop.fileRequests.back().multiSelect);

    dialog.fileName = "kept";
    desktop.fileAnswers.push_back({"/d/" + name + ".psd", "/d/" + name + "x.psd"});
    try {
        dialog.showOpen(nullptr);
        FAIL() << "no failure";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::SelectionTooLarge);
    }
    EXPECT_EQ(dialog.fileName, "kept");
}

TEST(OpenFileDialog, TitleAndFilterReachTheDialogAndMultipleSelectionFollowsItsFlag)
{
    ScriptedPlatform desktop;
    OpenFileDialog dialog(desktop);
    dialog.title = "Pick";
    dialog.filter = "PSD Files (*.psd)|*.psd|";
    dialog.flags = 1;
    desktop.fileAnswers.push_back({});
    dialog.showOpen(nullptr);
    ASSERT_EQ(desktop.fileRequests.size(), 1u);
    EXPECT_EQ(desktop.fileRequests[0].title, "Pick");
    EXPECT_EQ(desktop.fileRequests[0].filter, "PSD Files (*.psd)|*.psd|");
    EXPECT_FALSE(desktop.fileRequests[0].multiSelect);
    EXPECT_EQ(dialog.fileName, "");
}
}  // namespace
