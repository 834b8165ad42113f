#pragma once
// "Start Converting": every file of the list becomes a PDF, one after the other in list order, by
// the converter that travels inside the program. One run provisions the converter (the build for
// this system, written where only this user can put a file), walks the entries listed at its
// start, derives each output path from the output options read afresh for every file, waits on
// the converter while window events keep flowing, and ends with one message naming every file
// that failed and why.

#include "conversion/ConverterCommand.h"
#include "conversion/ConverterRunner.h"
#include "conversion/RunProgress.h"

#include <QObject>

class BusyState;
class ConverterSource;
class FileListModel;
class FileOperations;
class OutputOptions;
class Platform;
class QWidget;

class BatchConversion : public QObject {
    Q_OBJECT
public:
    BatchConversion(Platform& platform, FileListModel& list, OutputOptions& options, BusyState& busy,
                    ConverterSource& converters, FileOperations& files,
                    int runnerRoundMilliseconds = ConverterRunner::DefaultRoundMilliseconds,
                    QObject* parent = nullptr);

    // Runs the whole batch and returns when it has ended and its closing message was shown over
    // `owner`. A start while a run is under way (reached through the event pump) is ignored.
    void start(QWidget* owner);

    bool isRunning() const { return running_; }
    // The bar's text and value during the run; "Progress Bar" and 0 between runs.
    RunProgress& progress() { return progress_; }

signals:
    void runningChanged(bool running);
    // The converter is about to be started for one document.
    void converterStarting(const ConverterCommand& command);
    // The run has ended; `message` is its closing message ("Done." ...).
    void finished(const QString& message);

private:
    void setRunning(bool running);

    Platform& platform_;
    FileListModel& list_;
    OutputOptions& options_;
    BusyState& busy_;
    ConverterSource& converters_;
    FileOperations& files_;
    ConverterRunner runner_;
    RunProgress progress_;
    bool running_ = false;
};
