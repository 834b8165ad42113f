#pragma once
// Starts the converter for one document and waits for it to end while the window stays alive:
// events keep flowing, and a long run animates the run's progress (see WaitAnimation.h).

#include "conversion/ConverterCommand.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class Platform;
class RunProgress;

// A start failure returns this base plus the error number: 53 when the program does not exist,
// 70 when it exists but may not be run (no execute right, a folder), 75 when the system refused
// it otherwise (not a program for this system).
inline constexpr qint32 StartFailureBase = -2147221504;
// A converter ended by a signal returns this plus the signal number (137 for SIGKILL, 139 for
// SIGSEGV), as shells do, so that a crash never reads as success.
inline constexpr qint32 CrashExitBase = 128;

// The window style the converter is started with: 6 (minimised, not activated) when none is
// given or when it lies outside 0..6; 0 (hidden) and 1..6 are kept. Only Windows has a use for
// it: elsewhere the converter never has a window.
int EffectiveWindowStyle(std::optional<int> style);

class ConverterRunner {
public:
    // The length of one polling round.
    static constexpr int DefaultRoundMilliseconds = 100;

    // Pending window events run through `platform` during the wait. A round shorter than the
    // default reaches later rounds quickly (tests); a value below 1 means the default.
    explicit ConverterRunner(Platform& platform, int roundMilliseconds = DefaultRoundMilliseconds);

    int roundMilliseconds() const { return roundMilliseconds_; }

    // Runs `command` and returns its exit code (see the constants above for failures and
    // crashes). With `progress`, a run that lasts past the grace period shows `text` plus a wait
    // counter, and with `value` (the bar value at which this document's share starts; `count` =
    // documents in the run) creeps the value forward; at the end the text is `text` again
    // ("Progress Bar" when `text` is empty) and the value stays where the rounds left it. There
    // is no time-out. `diagnostics`, when given, receives the last non-empty line the converter
    // wrote to its error output (empty when none); its standard output is discarded.
    qint32 run(const ConverterCommand& command, std::optional<int> windowStyle = std::nullopt,
               RunProgress* progress = nullptr, const QString& text = QString(),
               std::optional<qint32> value = std::nullopt, std::optional<qint32> count = std::nullopt,
               QString* diagnostics = nullptr);

private:
    Platform& platform_;
    int roundMilliseconds_;
};
