#pragma once
// The trap of a handler that is written as numbered steps. A step that fails is reported with its
// number and the handler goes on with the next step; a test that fails counts as passed, so the
// step it guards runs. Nothing is rolled back.
//
//     ErrorTrap trap(platform, u"in Velloran2021/08/31.Form1.PushButton9_Click "_qs);
//     QString folder;
//     trap.step(100, [&] { folder = platform.browseForFolder(...); });
//     if (trap.test(102, [&] { return folder.isEmpty(); }))
//         return;

#include "platform/AppError.h"

#include <QString>
#include <exception>
#include <functional>

class Platform;

class ErrorTrap {
public:
    enum class AfterReport {
        NextStep,    // the usual rule: carry on with the next step
        EndHandler,  // the handler ends after the report: later steps and tests do nothing
    };

    // Reports go to `platform`, which must outlive the trap.
    ErrorTrap(Platform& platform, QString tagLiteral, AfterReport after = AfterReport::NextStep);

    // A handler-specific reaction to one kind of failure, tried before the common report. It
    // returns true when it dealt with the failure; the handler then ends.
    void setSpecialHandler(std::function<bool(const AppError&)> handler);

    // Runs one numbered step unless the handler has ended.
    template <typename Step>
    void step(int line, Step&& action)
    {
        if (ended_)
            return;
        try {
            action();
        } catch (...) {
            caught(line, std::current_exception());
        }
    }

    // Evaluates the test of a numbered step. A failing test is reported and counts as true, so
    // the step it guards runs. Once the handler has ended every test is false.
    template <typename Test>
    bool test(int line, Test&& condition)
    {
        if (ended_)
            return false;
        try {
            return static_cast<bool>(condition());
        } catch (...) {
            caught(line, std::current_exception());
            return !ended_;
        }
    }

    bool ended() const { return ended_; }
    int failures() const { return failures_; }

private:
    void caught(int line, std::exception_ptr failure);

    Platform& platform_;
    QString tag_;
    AfterReport after_;
    std::function<bool(const AppError&)> special_;
    bool ended_ = false;
    int failures_ = 0;
};
