// The closing message and the words for each kind of failure.
#include "conversion/ConverterRunner.h"
#include "conversion/RunReport.h"

#include <gtest/gtest.h>

namespace {
// ClosingMessage(total, failures) gives only "Done." when there are no failures. Otherwise it
// gives the failure count out of the total, then one line per failure with base name and reason.
// With 23 failures the first 20 are listed and 23 - 20 = 3 are summed up as "and 3 more."
TEST(RunReport, DoneAloneWhenNothingFailedOtherwiseCountsAndNamesTwentyThenCounts)
{
    EXPECT_EQ(ClosingMessage(3, {}), "Done.");
    EXPECT_EQ(ClosingMessage(3, {{"/a/x.psd", "not a Photoshop document"}}),
              "Done.\n\n1 of 3 files could not be converted:\nx.psd: not a Photoshop document");
    std::vector<FileFailure> many;
    for (int i = 1; i <= 23; ++i)
        many.push_back({QStringLiteral("/f/%1.psd").arg(i), "broken"});
    const QString text = ClosingMessage(30, many);
    EXPECT_TRUE(text.contains("\n20.psd: broken"));
    EXPECT_FALSE(text.contains("21.psd"));
    EXPECT_TRUE(text.endsWith("\nand 3 more."));
    EXPECT_TRUE(text.startsWith("Done.\n\n23 of 30 files"));
}

TEST(RunReport, FailureReasonsInWords)
{
    struct Case {
        qint32 code;
        QString diagnostics;
        QString expected;  // a fragment
    } cases[] = {
        {0, "", ""},
        {1, "psdconvert: /in/a.psd: truncated at byte 120", "truncated at byte 120"},
        {1, "psdconvert: something else", "something else"},
        {3, "", "the converter failed with code 3"},
        {StartFailureBase + 53, "", "could not be started (the converter program is missing)"},
        {StartFailureBase + 70, "", "may not be run here"},
        {CrashExitBase + 11, "", "stopped unexpectedly (code 139)"},
    };
    for (const Case& c : cases) {
        // Code 0 gives an empty reason, and the converter's "psdconvert: /in/a.psd: " prefix is
        // dropped. Every case checks that the input path never appears, because the message
        // already names the file.
        const QString reason = ConversionFailureReason(c.code, c.diagnostics, "/in/a.psd");
        if (c.expected.isEmpty())
            EXPECT_TRUE(reason.isEmpty());
        else
            EXPECT_TRUE(reason.contains(c.expected)) << reason.toStdString();
        EXPECT_FALSE(reason.contains("/in/a.psd")) << "the file is named by the message already";
    }
}
}  // namespace
