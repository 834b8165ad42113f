#pragma once
// What a batch run tells the user at its end: "Done." when every file converted, otherwise also
// how many failed and why, file by file.

#include <QString>
#include <QtGlobal>
#include <vector>

struct FileFailure {
    QString inputPath;
    QString reason;
};

// At most this many failures are named one by one; the rest are counted.
inline constexpr int NamedFailuresLimit = 20;

QString ClosingMessage(int filesInRun, const std::vector<FileFailure>& failures);

// The closing message of a run that converted nothing because the converter could not be put on
// disk; the message shown before it said why.
QString ConverterNotReadyMessage(int filesInRun);

// Why a conversion failed, in words for the user, from the runner's result and the converter's
// last line of diagnostics. Empty when `exitCode` means success.
QString ConversionFailureReason(qint32 exitCode, const QString& diagnostics, const QString& inputPath);
