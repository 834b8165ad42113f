/*
 * Runs one converter process with QProcess and polls it in rounds. Each round waits in a nested
 * event loop until a timer fires or the process ends or fails, with window events pumped around
 * the wait. Past the grace rounds, each round updates the RunProgress through a QPointer, so a
 * progress destroyed meanwhile is skipped. Only the tail of the error output is buffered, and its
 * last non-empty line becomes the diagnostics; start failures and crashes are folded into the
 * returned code.
 */
#include "conversion/ConverterRunner.h"

#include "conversion/RunProgress.h"
#include "conversion/WaitAnimation.h"
#include "platform/AppError.h"
#include "platform/Platform.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Only the end of the error output matters (its last line names the reason of a failure), so a
// chatty converter cannot make the program hold all of it.
constexpr qsizetype ErrorOutputKept = 64 * 1024;

void keepTail(QByteArray& tail, const QByteArray& more)
{
    // Example: with 60 KiB already kept and 10 KiB more arriving, the oldest 6 KiB are dropped, so
    // the newest 64 KiB stay.
    tail += more;
    if (tail.size() > ErrorOutputKept)
        tail.remove(0, tail.size() - ErrorOutputKept);
}

QString lastNonEmptyLine(const QByteArray& output)
{
    // Scans from the last line backward. A trailing newline yields an empty last piece, which is
    // skipped like any blank line, and each line is decoded in the local 8-bit encoding.
    const QList<QByteArray> lines = output.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromLocal8Bit(*line).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Why the system would not start `program`, as one of the program's error numbers.
int startFailureNumber(const QString& program)
{
    QString resolved = program;
    // A name without any separator is resolved against the search path; a path is checked as
    // given.
    if (!program.contains(u'/') && !program.contains(u'\\'))
        resolved = QStandardPaths::findExecutable(program);  // how a bare name is looked up
    const QFileInfo info(resolved);
    if (resolved.isEmpty() || !info.exists())
        return ErrorNumber::FileNotFound;
    if (!info.isFile() || !info.isExecutable())
        return ErrorNumber::PermissionDenied;
    // The file exists and is an executable file, yet the start failed, so the remaining number is
    // reported.
    return ErrorNumber::PathFileAccess;
}

// Waits one round while events keep flowing; returns early when the converter ends.
void waitOneRound(QProcess& process, int milliseconds)
{
    if (process.state() == QProcess::NotRunning)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
}

void showRound(Platform& platform, RunProgress& progress, const QString& text, std::optional<qint32> value,
               std::optional<qint32> count, int round)
{
    platform.pumpEvents();
    // Rounds below the grace count only pump events, so a quick conversion leaves the bar's text
    // and value untouched.
    if (round < WaitGraceRounds)
        return;
    platform.pumpEvents();
    const int pastGrace = round - WaitGraceRounds;
    progress.setText(WaitText(text, pastGrace));
    // The bar value moves only once every WaitCreepRounds rounds past the grace, and only when a
    // starting value was given.
    if (value && pastGrace % WaitCreepRounds == 0)
        progress.setValue(CreepingBarValue(*value, count, pastGrace / WaitCreepRounds));
}

}  // namespace

int EffectiveWindowStyle(std::optional<int> style)
{
    constexpr int minimisedNotActive = 6;
    // Example: nullopt, -1 and 7 all give 6, while 0 stays 0.
    if (!style || *style < 0 || *style > 6)
        return minimisedNotActive;
    return *style;
}

ConverterRunner::ConverterRunner(Platform& platform, int roundMilliseconds)
    : platform_(platform), roundMilliseconds_(roundMilliseconds >= 1 ? roundMilliseconds : DefaultRoundMilliseconds)
{
}

qint32 ConverterRunner::run(const ConverterCommand& command, std::optional<int> windowStyle,
                            RunProgress* progress, const QString& text, std::optional<qint32> value,
                            std::optional<qint32> count, QString* diagnostics)
{
    if (diagnostics)
        diagnostics->clear();

    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_WIN
    const int style = EffectiveWindowStyle(windowStyle);
    process.setCreateProcessArgumentsModifier([style](QProcess::CreateProcessArguments* arguments) {
        arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        arguments->startupInfo->wShowWindow = static_cast<WORD>(style);
    });
#else
    Q_UNUSED(windowStyle);
#endif
    QByteArray errorOutput;
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { keepTail(errorOutput, process.readAllStandardError()); });

    process.start();
    // waitForStarted(-1) blocks with no time-out until the start succeeds or fails; a failure
    // returns before any progress is touched.
    if (!process.waitForStarted(-1))
        return StartFailureBase + startFailureNumber(command.program);

    // The progress may go away with its owner while events run during the wait.
    const QPointer<RunProgress> shownOn(progress);
    const int round = roundMilliseconds_;
    int rounds = 0;
    bool running = true;
    do {
        // The state is read before the wait, so after the process ends one more round still runs
        // and shows its progress before the loop stops.
        running = process.state() != QProcess::NotRunning;
        platform_.pumpEvents();
        waitOneRound(process, round);
        if (shownOn)
            showRound(platform_, *shownOn, text, value, count, ++rounds);
        platform_.pumpEvents();
        platform_.pumpEvents();
    } while (running);

    if (shownOn)
        shownOn->setText(text.isEmpty() ? RunProgress::IdleText : text);

    // Reads what remains after the last readyRead handler, since the process may end with error
    // output not yet delivered through that signal.
    keepTail(errorOutput, process.readAllStandardError());
    if (diagnostics)
        *diagnostics = lastNonEmptyLine(errorOutput);

    if (process.exitStatus() == QProcess::CrashExit)
        return CrashExitBase + process.exitCode();
    return process.exitCode();
}
