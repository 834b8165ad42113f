#pragma once
// Everything the program is made of except its window: the desktop it talks to, the user's
// settings, the file list and the objects that work on it. main() builds one over the real
// desktop; tests build one over a scripted desktop, with their own stand-ins where they need
// them, and use it with or without a window.

#include "conversion/BatchConversion.h"
#include "conversion/FileOperations.h"
#include "conversion/OutputOptions.h"
#include "conversion/Provisioning.h"
#include "editing/ListEditor.h"
#include "editing/SampleFiles.h"
#include "input/FileAdder.h"
#include "input/FileListModel.h"
#include "input/FolderReader.h"
#include "input/FolderScanner.h"
#include "platform/AppSettings.h"
#include "platform/BusyState.h"

#include <QString>
#include <memory>

class Platform;

class AppContext {
public:
    struct Options {
        // The folder the program runs from, which holds its companions (Samples/, HAND-M.CUR,
        // drag.ico, x/o.cjs).
        QString programFolder;
        // Stand-ins for the real collaborators; null means the real one.
        ConverterSource* converters = nullptr;
        FolderReader* folderReader = nullptr;
        FileOperations* fileOperations = nullptr;
        int scanPumpIntervalMs = FolderScanner::DefaultPumpIntervalMs;
        int runnerRoundMilliseconds = ConverterRunner::DefaultRoundMilliseconds;
    };

    AppContext(Platform& platform, Options options);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Platform& platform() { return platform_; }
    const QString& programFolder() const { return programFolder_; }
    AppSettings& settings() { return settings_; }
    BusyState& busy() { return busy_; }
    FileListModel& fileList() { return fileList_; }
    FolderScanner& scanner() { return scanner_; }
    FileAdder& adder() { return adder_; }
    ListEditor& editor() { return editor_; }
    SampleFiles& samples() { return samples_; }
    OutputOptions& outputOptions() { return outputOptions_; }
    BatchConversion& conversion() { return conversion_; }

private:
    Platform& platform_;
    QString programFolder_;
    // The real collaborators, used unless the options name stand-ins.
    EmbeddedConverters embeddedConverters_;
    DiskFolderReader diskFolderReader_;
    DiskFileOperations diskFileOperations_;

    AppSettings settings_;
    BusyState busy_;
    FileListModel fileList_;
    FolderScanner scanner_;
    FileAdder adder_;
    ListEditor editor_;
    SampleFiles samples_;
    OutputOptions outputOptions_;
    BatchConversion conversion_;
};
