/*
 * Builds what the user reads at a run's end: the closing summary from the collected failures, the
 * message for a run whose converter never got on disk, and a reason for each file, derived from
 * the runner's exit code and the converter's diagnostics line.
 */
#include "conversion/RunReport.h"

#include "platform/PathHelpers.h"
#include "conversion/ConverterRunner.h"

QString ClosingMessage(int filesInRun, const std::vector<FileFailure>& failures)
{
    QString message = QStringLiteral("Done.");
    if (failures.empty())
        return message;
    const int failed = static_cast<int>(failures.size());
    message += QStringLiteral("\n\n%1 of %2 files could not be converted:").arg(failed).arg(filesInRun);
    // With 25 failures among 30 files, failures 0 to 19 are named and the line "and 5 more."
    // follows.
    for (int i = 0; i < failed && i < NamedFailuresLimit; ++i) {
        const FileFailure& f = failures[static_cast<size_t>(i)];
        message += QStringLiteral("\n%1: %2").arg(GetFileName(f.inputPath), f.reason);
    }
    if (failed > NamedFailuresLimit)
        message += QStringLiteral("\nand %1 more.").arg(failed - NamedFailuresLimit);
    return message;
}

QString ConverterNotReadyMessage(int filesInRun)
{
    // Both %1 take filesInRun, so 12 files give "12 of 12 files could not be converted".
    return QStringLiteral("Done.\n\n%1 of %1 files could not be converted: the converter could not be "
                          "made ready, as the message before this one says.")
        .arg(filesInRun);
}

QString ConversionFailureReason(qint32 exitCode, const QString& diagnostics, const QString& inputPath)
{
    if (exitCode == 0)
        return QString();
    // Negative codes within 65536 above StartFailureBase mean the runner could not start the
    // converter; the offset from the base is the error number.
    if (exitCode < 0 && exitCode >= StartFailureBase && exitCode < StartFailureBase + 65536) {
        const qint32 number = exitCode - StartFailureBase;
        const QString why = number == 53   ? QStringLiteral("the converter program is missing")
                            : number == 70 ? QStringLiteral("the converter may not be run here")
                                           : QStringLiteral("the system refused to run it");
        return QStringLiteral("the converter could not be started (%1); try again, and if it "
                              "persists reinstall the program").arg(why);
    }
    // The converter's own line reads "psdconvert: <input>: <what is wrong>"; the file is named
    // by the report already.
    QString reason = diagnostics.trimmed();
    const QString prefix = QStringLiteral("psdconvert: ") + inputPath + QStringLiteral(": ");
    // The whole prefix, input path included, is removed when it matches; otherwise only the tool's
    // own name is cut off.
    if (reason.startsWith(prefix))
        reason = reason.mid(prefix.size());
    else if (reason.startsWith(QStringLiteral("psdconvert: ")))
        reason = reason.mid(12);
    // Codes from one to 64 above CrashExitBase count as an abnormal stop; the diagnostics line is
    // appended when there is one.
    if (exitCode > CrashExitBase && exitCode < CrashExitBase + 65)
        return QStringLiteral("the converter stopped unexpectedly (code %1)%2")
            .arg(exitCode)
            .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    if (reason.isEmpty())
        return QStringLiteral("the converter failed with code %1").arg(exitCode);
    return reason;
}
