#pragma once
// A main window with a scripted desktop, a private temporary folder for the converter and a tree
// of small documents: what the batch run tests share.

#include "conversion/ConverterCommand.h"
#include "platform/ScriptedPlatform.h"
#include "shell/Form1.h"
#include "support/TempTree.h"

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
    // Results go beside each input, or into `folder` as typed.
    void besideInputs();
    void intoFolder(const QString& folderText);
    // Presses "Start Converting" as a user would.
    void pressStart();
    // The converter's path inside the private temporary folder.
    QString converterPath() const;
    // A stand-in converter: a shell script that waits `seconds`, then runs the real converter.
    QByteArray slowConverter(double seconds) const;

    TempTree tree;
    QTemporaryDir temporaryRoot;
    ScriptedPlatform desktop;
    std::unique_ptr<ScopedPlatform> use;
    std::unique_ptr<Form1> form;
    std::vector<ConverterCommand> commands;
    QByteArray savedTmpdir;
};

// True when `path` is a complete PDF file that qpdf (when installed) accepts.
bool IsValidPdf(const QString& path);
