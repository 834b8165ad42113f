// The error report's text and the trap's rules: report, then carry on with the next step; a failed
// test runs the step it guards; some handlers end after the report or treat one error apart.
#include "support/ScriptedPlatform.h"
#include "platform/ErrorReport.h"
#include "platform/ErrorTrap.h"

#include <gtest/gtest.h>

namespace {
// The tag precedes the step number in every report; its trailing space keeps it apart from the "at
// line" that follows.
const QString Tag = QStringLiteral("in Velloran2021/08/31.Form1.Form_Load ");

TEST(ErrorReport, TextIsDescriptionTagLineAndSupportRequest)
{
    // CR LF separates the description from the tag and number, and two bare CRs come before the
    // support request.
    EXPECT_EQ(ErrorReportText(Tag, 104, "File not found"),
              QStringLiteral("File not found\r\nin Velloran2021/08/31.Form1.Form_Load at line 104\r\r"
                             "Please email screenshot of this message to support@quarnell.example"));
    // An empty description leaves the report starting directly with the CR LF and the tag.
    EXPECT_TRUE(ErrorReportText(Tag, 100, QString()).startsWith("\r\nin Velloran"));
}

TEST(ErrorReport, BoxIsModalWarningTitledApplicationError)
{
    ScriptedPlatform desktop;
    // ReportError puts up a single message box through the platform given to it; the scripted
    // desktop records that box.
    ReportError(desktop, Tag, 130, "Boom");
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].title, "Application Error");
    EXPECT_EQ(desktop.messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(desktop.messages[0].text, ErrorReportText(Tag, 130, "Boom"));
}

TEST(ErrorTrap, FailedStepIsReportedAndTheNextStepRuns)
{
    ScriptedPlatform desktop;
    ErrorTrap trap(desktop, Tag);
    QStringList ran;
    // Each step carries its own number, and the report names that number when the step throws.
    trap.step(100, [&] { ran << "100"; });
    trap.step(102, [&] {
        throw AppError(53, "File not found");
        ran << "102 after the failure";  // never reached: the rest of a failed step is skipped
    });
    trap.step(104, [&] { ran << "104"; });
    // Besides AppError, a std::runtime_error reports its message text and a thrown int reports an
    // empty description, as the expected texts show.
    trap.step(106, [&] { throw std::runtime_error("second failure"); });
    trap.step(108, [&] { throw 42; });
    // Only the steps that did not throw ran to their end.
    EXPECT_EQ(ran, (QStringList{"100", "104"}));
    // failures() counts the three steps that threw.
    EXPECT_EQ(trap.failures(), 3);
    EXPECT_EQ(desktop.messageTexts(),
              (QStringList{ErrorReportText(Tag, 102, "File not found"),
                           ErrorReportText(Tag, 106, "second failure"), ErrorReportText(Tag, 108, "")}));
}

TEST(ErrorTrap, FailedTestRunsTheStepItGuards)
{
    ScriptedPlatform desktop;
    ErrorTrap trap(desktop, Tag);
    bool guardedRan = false;
    bool elseRan = false;
    // The condition throws instead of returning a value; the trap reports this and returns true,
    // so the guarded branch runs and the else branch does not.
    if (trap.test(102, [&]() -> bool { throw AppError(5, "cannot tell"); }))
        trap.step(104, [&] { guardedRan = true; });
    else
        trap.step(106, [&] { elseRan = true; });
    EXPECT_TRUE(guardedRan);
    EXPECT_FALSE(elseRan);
    ASSERT_EQ(desktop.messages.size(), 1u);
    // There is one report, naming the test's number 102; the guarded step itself does not fail.
    EXPECT_TRUE(desktop.messages[0].text.contains("at line 102"));
}

TEST(ErrorTrap, HandlerThatEndsAfterTheReportRunsNothingMore)
{
    ScriptedPlatform desktop;
    ErrorTrap trap(desktop, QStringLiteral("in Velloran2021/08/31.Form1.PushButton7_Click "),
                   ErrorTrap::AfterReport::EndHandler);
    int later = 0;
    trap.step(100, [&] { throw AppError(76, "Path not found"); });
    trap.step(100, [&] { ++later; });
    EXPECT_FALSE(trap.test(100, [] { return true; }));
    EXPECT_EQ(later, 0);
    // ended() lets the caller see that the handler has stopped.
    EXPECT_TRUE(trap.ended());
    EXPECT_EQ(desktop.messages.size(), 1u);
}

TEST(ErrorTrap, SpecialHandlerTakesItsErrorAndEndsTheHandlerOthersGetTheReport)
{
    ScriptedPlatform desktop;
    ErrorTrap trap(desktop, QStringLiteral("in Velloran2021/08/31.Form1.PushButton1_Click "));
    int special = 0;
    // Each AppError is offered to the special handler first; returning false passes it on to the
    // usual report, and returning true takes it and ends the handler with no report.
    trap.setSpecialHandler([&](const AppError& e) {
        if (e.number() != 20476)
            return false;
        ++special;
        return true;
    });
    trap.step(100, [] { throw AppError(53, "other"); });
    // Error 53 was declined by the special handler, so it got the usual report and the trap
    // carries on.
    EXPECT_FALSE(trap.ended());
    EXPECT_EQ(desktop.messages.size(), 1u);

    int after = 0;
    trap.step(102, [] { throw AppError(20476, "too many"); });
    // The special error ended the handler, so this step is skipped.
    trap.step(104, [&] { ++after; });
    EXPECT_EQ(special, 1);
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(trap.ended());
    EXPECT_EQ(desktop.messages.size(), 1u) << "the special case shows no common report";
}
}  // namespace
