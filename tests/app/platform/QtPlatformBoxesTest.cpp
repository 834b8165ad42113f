// The real desktop's boxes and prompt: texts built with carriage returns reach Qt with line feeds,
// so every line break shows, and a text is shown as plain text whatever characters it holds.
#include "platform/DisplayText.h"
#include "platform/ErrorReport.h"
#include "platform/QtPlatform.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {
TEST(WithLineFeeds, EveryCarriageReturnBreakBecomesOneLineFeed)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"one\r\rtwo", "one\n\ntwo"},
        {"one\r\ntwo", "one\ntwo"},
        {"one\r\n\r\ntwo", "one\n\ntwo"},
        {"one\n\rtwo", "one\n\ntwo"},  // a line feed, then a carriage return: two breaks
        {"one\ntwo", "one\ntwo"},
        {"\r\nleading and trailing\r", "\nleading and trailing\n"},
        {"no break at all", "no break at all"},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithLineFeeds(c.text), c.shown) << c.text.toStdString();
}

// Runs `show` (which opens a modal dialog) and hands the dialog to `inspect` once it is up;
// `inspect` closes it.
void WithOpenDialog(const std::function<void()>& show, const std::function<void(QWidget*)>& inspect)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        seen = true;
        inspect(dialog);
    });
    show();
    EXPECT_TRUE(seen);
}

TEST(QtPlatformBoxes, TheProgramsTextsShowTheirLineBreaks)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {ErrorReportText("in Velloran2021/08/31.Form1.Form_Load ", 104, "File not found"),
         "File not found\nin Velloran2021/08/31.Form1.Form_Load at line 104\n\n"
         "Please email screenshot of this message to support@quarnell.example"},
        {"You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.",
         "You've selected too many files to add.\n\nPlease try adding via the \"Add All\" button."},
        // Markup-like names are shown as they are, so their breaks hold too.
        {"<b>poster</b>.psd could not be added\r\rCheck it", "<b>poster</b>.psd could not be added\n\nCheck it"},
    };
    QtPlatform desktop;
    for (const auto& c : cases) {
        for (const MessageButtons buttons : {MessageButtons::Ok, MessageButtons::YesNo}) {
            WithOpenDialog([&] { desktop.messageBox(nullptr, c.text, "Velloran", buttons, MessageIcon::Warning); },
                           [&](QWidget* dialog) {
                               auto* box = qobject_cast<QMessageBox*>(dialog);
                               ASSERT_NE(box, nullptr);
                               EXPECT_EQ(box->text(), c.shown);
                               EXPECT_EQ(box->textFormat(), Qt::PlainText);
                               box->done(0);
                           });
        }
    }
}

TEST(QtPlatformBoxes, ThePromptShowsItsLineBreaksAndKeepsThePresetAnswer)
{
    QtPlatform desktop;
    QString answer;
    WithOpenDialog(
        [&] {
            answer = desktop.promptText(nullptr,
                                        "Enter file extension to load:\r\r(* for all files, txt for all txt "
                                        "files, doc for all doc files, etc.)",
                                        "Velloran", "psd");
        },
        [&](QWidget* dialog) {
            auto* prompt = qobject_cast<QInputDialog*>(dialog);
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->labelText(), "Enter file extension to load:\n\n(* for all files, txt for all txt "
                                           "files, doc for all doc files, etc.)");
            EXPECT_EQ(prompt->textValue(), "psd");
            prompt->accept();
        });
    EXPECT_EQ(answer, "psd");
}
}  // namespace
