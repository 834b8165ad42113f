// "Add PSD File(s)": the dialog's settings, what one and several picked files become in the
// list, cancelling, and a selection too large for the dialog.
#include "AddingFixture.h"


namespace {
using AddFiles = AddingFixture;

const QString TooManyFiles =
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";

TEST_F(AddFiles, ButtonShowsTheMultiSelectPsdDialogWithItsTitleAndClearsTheLastAnswer)
{
    app.adder().openFileDialog().fileName = "/left/over.psd";
    desktop.fileAnswers.push_back({});
    app.adder().addPickedFiles(nullptr);

    ASSERT_EQ(desktop.fileRequests.size(), 1u);
    EXPECT_EQ(desktop.fileRequests[0].title, "Add File(s) - Hold Ctrl to select multiple files");
    EXPECT_EQ(desktop.fileRequests[0].filter, "PSD Files (*.psd)|*.psd|");
    EXPECT_TRUE(desktop.fileRequests[0].multiSelect);
    EXPECT_TRUE(desktop.fileRequests[0].initialFolder.isEmpty());
    EXPECT_EQ(app.adder().openFileDialog().flags, 2621953);
    EXPECT_EQ(app.adder().openFileDialog().fileName, "");
    // Cancelled: nothing appended, nothing shown.
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AddFiles, PickedFilesAreAppendedBehindTheListInTheDialogsOrder)
{
    struct Case {
        const char* what;
        QStringList picked;
        QStringList appended;
    };
    const std::vector<Case> cases{
        // One file is taken whole, so not even a doubled separator is touched.
        {"one file", {"/photos//Cover.PSD"}, {"/photos//Cover.PSD"}},
        {"a typed name of no existing file", {"/photos/not there.psd"}, {"/photos/not there.psd"}},
        {"several in a folder, unsorted, case kept", {"/p/b.psd", "/p/A.psd", "/p/a.psd"},
         {"/p/b.psd", "/p/A.psd", "/p/a.psd"}},
        {"several at the root: one separator", {"/a.psd", "/b.psd"}, {"/a.psd", "/b.psd"}},
    };
    for (const Case& c : cases) {
        list().clear();
        list().append("/already/first.psd");
        desktop.fileAnswers.push_back(c.picked);
        app.adder().addPickedFiles(nullptr);
        EXPECT_EQ(list().paths(), QStringList{"/already/first.psd"} + c.appended) << c.what;
    }
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AddFiles, TheSameFilePickedInTwoClicksStandsTwice)
{
    desktop.fileAnswers.push_back({"/p/a.psd"});
    desktop.fileAnswers.push_back({"/p/a.psd", "/p/b.psd"});
    app.adder().addPickedFiles(nullptr);
    app.adder().addPickedFiles(nullptr);
    EXPECT_EQ(list().paths(), (QStringList{"/p/a.psd", "/p/a.psd", "/p/b.psd"}));
}

TEST_F(AddFiles, ASelectionTooLargeForTheDialogPointsToAddAllAndAddsNothing)
{
    list().append("/kept.psd");
    QStringList picked;
    for (int i = 0; i < 400; ++i)  // 400 names of 80 characters: more than 30000 in all
        picked << "/big/" + QString(76 - QString::number(i).size(), u'x') + QString::number(i) + ".psd";
    desktop.fileAnswers.push_back(picked);
    app.adder().addPickedFiles(nullptr);

    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, TooManyFiles);
    EXPECT_EQ(desktop.messages[0].title, ApplicationTitle());
    EXPECT_EQ(desktop.messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(list().paths(), QStringList{"/kept.psd"});

    // The dialog is usable again at once.
    desktop.fileAnswers.push_back({"/p/a.psd"});
    app.adder().addPickedFiles(nullptr);
    EXPECT_EQ(list().paths(), (QStringList{"/kept.psd", "/p/a.psd"}));
}

TEST_F(AddFiles, AFailureOtherThanTheBufferGetsTheErrorReportWithTheDialogsLine)
{
    // Names that share no folder (on Windows: files of two drives) have no answer text.
    list().append("/kept.psd");
    desktop.fileAnswers.push_back({"a.psd", "b.psd"});
    app.adder().addPickedFiles(nullptr);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(reports()[0].text.contains("\r\nin Velloran2021/08/31.Form1.PushButton1_Click at line 112\r\r"))
        << reports()[0].text.toStdString();
    EXPECT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(list().paths(), QStringList{"/kept.psd"});
}
}  // namespace
