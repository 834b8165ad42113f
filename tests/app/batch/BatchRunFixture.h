#pragma once
// The program's objects on a scripted desktop, without a window, with a private temporary folder
// for the converter and a tree of small documents: what the batch run tests share.

#include "conversion/ConverterCommand.h"
#include "shell/AppContext.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"
#include "support/TestDoubles.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class BatchRunFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a small valid document at `relative` in the tree and returns its full path.
    QString document(const QString& relative);
    // Fills the list with these paths, in order.
    void list(const QStringList& paths);
    // Results go beside each input, or into `folder` as typed, as the user chooses in the window.
    void besideInputs();
    void intoFolder(const QString& folderText);
    // "Start Converting".
    void pressStart();
    // The converter's path inside the private temporary folder.
    QString converterPath() const;
    // A stand-in converter: a shell script that waits `seconds`, then runs the real converter.
    QByteArray slowConverter(double seconds) const;

    FileListModel& entries() { return app->fileList(); }
    RunProgress& progress() { return app->conversion().progress(); }
    bool busy() { return app->busy().isBusy(); }
    bool running() { return app->conversion().isRunning(); }

    TempTree tree;
    QTemporaryDir temporaryRoot;
    ScriptedPlatform desktop;
    StandInConverters converters;
    std::unique_ptr<AppContext> app;
    std::vector<ConverterCommand> commands;
    QByteArray savedTmpdir;
};

// True when `path` is a complete PDF file that qpdf (when installed) accepts.
bool IsValidPdf(const QString& path);
