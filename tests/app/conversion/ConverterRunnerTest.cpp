// ConverterRunner::run against real child processes: exit codes, crashes, start failures, how the
// arguments arrive, and the error output offered to the caller.

#include "ConversionTestSupport.h"
#include "conversion/ConverterRunner.h"
#include "support/ScriptedPlatform.h"
#include "platform/AppError.h"
#include "conversion/RunProgress.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace {

// Runs `script` with /bin/sh -c. The extras are added as paths, after the two words.
ConverterCommand shell(const QString& script, const QStringList& extra = {})
{
    ConverterCommand command;
    command.program = QStringLiteral("/bin/sh");
    command.addWord(QStringLiteral("-c"));
    command.addWord(script);
    for (const QString& argument : extra)
        command.addPath(argument);
    return command;
}

class ConverterRun : public ::testing::Test {
protected:
    ScriptedPlatform scripted;
    // Short rounds reach the later ones quickly.
    ConverterRunner runner{scripted, 2};
    TempTree tree;
};

}  // namespace

TEST(ConverterCommandText, QuotesTheProgramAndThePathsOnly)
{
    const ConverterCommand command = PdfConversionCommand(
        QStringLiteral("/tmp/velloran-0/psdconvert"), QStringLiteral("/home/u/out/two words.pdf"),
        QStringLiteral("/home/u/in/two words.psd"));

    EXPECT_EQ(command.program, QStringLiteral("/tmp/velloran-0/psdconvert"));
    EXPECT_EQ(command.arguments,
              (QStringList{"-out", "pdf", "-o", "/home/u/out/two words.pdf", "/home/u/in/two words.psd"}));
    EXPECT_EQ(command.commandLine(),
              QStringLiteral("\"/tmp/velloran-0/psdconvert\" -out pdf -o \"/home/u/out/two words.pdf\" "
                             "\"/home/u/in/two words.psd\""));
}

// Arguments assigned straight into the list are written without quotes, even "a b" with its space.
// Only the program is quoted.
TEST(ConverterCommandText, ArgumentsWithoutAQuoteMarkAreWrittenBare)
{
    ConverterCommand command;
    command.program = QStringLiteral("C:\\Program Files\\psdconvert.exe");
    command.arguments = {QStringLiteral("--version"), QStringLiteral("a b")};
    EXPECT_EQ(command.commandLine(), QStringLiteral("\"C:\\Program Files\\psdconvert.exe\" --version a b"));
}

TEST_F(ConverterRun, ReturnsTheExitCodeAndACrashNeverReadsAsSuccess)
{
    // A death by signal comes back as CrashExitBase plus the signal number (9 for KILL, 11 for
    // SEGV), so it can never read as 0.
    const std::vector<std::pair<QString, qint32>> table = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -KILL $$", CrashExitBase + 9},
        {"kill -SEGV $$", CrashExitBase + 11},
    };
    for (const auto& [script, expected] : table)
        EXPECT_EQ(runner.run(shell(script)), expected) << script.toStdString();
}

TEST_F(ConverterRun, AStartFailureReturnsAtOnceWithTheErrorNumberAndTouchesNothing)
{
    // Holds a valid script, but with mode 0644 it cannot be executed.
    const QString notExecutable = tree.file("psdconvert", "#!/bin/sh\nexit 0\n");
    SetPosixMode(notExecutable, 0644);
    const QString folder = tree.folder("a folder");
    struct Case {
        const char* name;
        QString program;
        qint32 expected;
    };
    // The three missing-program forms share one result. Lacking the execute right and naming a
    // folder both give StartFailureBase plus PermissionDenied.
    const std::vector<Case> table = {
        {"missing program", tree.at("missing/psdconvert"), -2147221451},
        {"missing file in an existing folder", tree.at("psdconvert-gone"), -2147221451},
        {"missing bare name", QStringLiteral("velloran-no-such-converter"), -2147221451},
        {"no execute right", notExecutable, StartFailureBase + ErrorNumber::PermissionDenied},
        {"a folder", folder, StartFailureBase + ErrorNumber::PermissionDenied},
    };
    for (const Case& c : table) {
        RunProgress bar;
        bar.setText(QStringLiteral("Processing: a.psd"));
        bar.setValue(30);
        ConverterCommand command;
        command.program = c.program;
        QString diagnostics = QStringLiteral("stale");

        // The bar is preset and the diagnostics read "stale", so the checks show that a start
        // failure leaves the bar alone and clears the diagnostics. A pump count of 0 shows it
        // returns without pumping events.
        const qint32 result = runner.run(command, std::nullopt, &bar, QString(), 50, 4, &diagnostics);

        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(bar.text(), QStringLiteral("Processing: a.psd")) << c.name;
        EXPECT_DOUBLE_EQ(bar.value(), 30) << c.name;
        EXPECT_TRUE(diagnostics.isEmpty()) << c.name;
    }
    EXPECT_EQ(scripted.pumps, 0);
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(ConverterRun, ArgumentsArriveVerbatimWithoutAShell)
{
    // A stand-in converter that writes each argument it got on its own line beside itself.
    const QString converter = tree.file("psdconvert", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
    SetPosixMode(converter, 0755);
    // The names hold quotes, $, ;, backticks, * and ?, which a shell would expand or split. Since
    // the script writes one argument per line, any change shows.
    const QString output = tree.at("out dir/it's \"x\" $HOME;.pdf");
    const QString input = tree.at("in dir/a `b` * ?.psd");

    const qint32 result = runner.run(PdfConversionCommand(converter, output, input));

    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadLines(tree.at("args.txt")), (QStringList{"-out", "pdf", "-o", output, input}));
}

TEST_F(ConverterRun, OffersTheLastNonEmptyLineOfTheErrorOutput)
{
    // Only standard error counts. Trailing blank or whitespace-only lines are skipped, a missing
    // final newline and a trailing \r are handled, output on stdout alone gives "", and the last
    // case writes 4000 lines before its reason.
    const std::vector<std::pair<QString, QString>> table = {
        {"echo 'to stdout'; echo first >&2; echo 'Cannot read layer data' >&2; printf '\\n  \\n' >&2; "
         "echo 'stdout last'; exit 4",
         "Cannot read layer data"},
        {"printf 'no newline at the end' >&2; exit 1", "no newline at the end"},
        {"printf 'windows line\\r\\n' >&2; exit 1", "windows line"},
        {"echo 'only stdout'; exit 2", ""},
        // Far more error output than is kept: the last line still comes through.
        {"i=0; while [ $i -lt 4000 ]; do echo \"noise line $i of the converter's chatter\" >&2; "
         "i=$((i+1)); done; echo 'the real reason' >&2; exit 5",
         "the real reason"},
    };
    for (const auto& [script, expected] : table) {
        QString diagnostics = QStringLiteral("stale");
        // diagnostics starts as "stale", so a run with no error output must overwrite it with an
        // empty string.
        runner.run(shell(script), std::nullopt, nullptr, QString(), std::nullopt, std::nullopt, &diagnostics);
        EXPECT_EQ(diagnostics, expected) << script.toStdString();
    }
}

TEST_F(ConverterRun, TheConverterGetsNoInput)
{
    // A converter that read its input would wait for ever on an open one.
    QString diagnostics;
    // The script exits 1 if read gets a line and 0 at end of input, so a result of 0 shows the
    // child received no input.
    const qint32 result = runner.run(shell("if read line; then echo \"got $line\" >&2; exit 1; fi; exit 0"),
                                     std::nullopt, nullptr, QString(), std::nullopt, std::nullopt,
                                     &diagnostics);
    EXPECT_EQ(result, 0) << diagnostics.toStdString();
}
