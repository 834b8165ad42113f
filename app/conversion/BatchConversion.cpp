#include "conversion/BatchConversion.h"

#include "conversion/ConverterLock.h"
#include "conversion/FileDeletion.h"
#include "conversion/OutputOptions.h"
#include "conversion/OutputPath.h"
#include "conversion/OutputStamp.h"
#include "conversion/PrivateFolder.h"
#include "conversion/Provisioning.h"
#include "conversion/RunReport.h"
#include "conversion/WaitAnimation.h"
#include "input/FileListModel.h"
#include "platform/BusyState.h"
#include "platform/ErrorTrap.h"
#include "platform/PathHelpers.h"
#include "platform/PlainMessage.h"
#include "platform/Platform.h"

#include <optional>
#include <vector>

namespace {
QString MissingFolderMessage(const QString& folderText)
{
    // The folder is quoted as it was read, on a line of its own, so that a space before or after
    // it shows. It is not trimmed: a folder name may begin or end with a space.
    return QStringLiteral("Folder does not exist. Please select another folder.\n\"") + folderText +
           QStringLiteral("\"");
}
}  // namespace

BatchConversion::BatchConversion(Platform& platform, FileListModel& list, OutputOptions& options, BusyState& busy,
                                 ConverterSource& converters, FileOperations& files, int runnerRoundMilliseconds,
                                 QObject* parent)
    : QObject(parent), platform_(platform), list_(list), options_(options), busy_(busy), converters_(converters),
      files_(files), runner_(platform, runnerRoundMilliseconds)
{
}

void BatchConversion::setRunning(bool running)
{
    if (running == running_)
        return;
    running_ = running;
    emit runningChanged(running_);
}

void BatchConversion::start(QWidget* owner)
{
    ErrorTrap trap(platform_, QStringLiteral("in Velloran2021/08/31.Form1.PushButton2_Click "));
    // A second press while a run waits on the converter reaches this handler through the event
    // pump and is ignored.
    if (trap.test(100, [&] { return running_; }))
        return;
    trap.step(102, [&] { setRunning(true); });

    bool listEmpty = false, noDestination = false, folderMissing = false;
    listEmpty = trap.test(104, [&] { return list_.count() == 0; });
    if (!listEmpty) {
        noDestination = trap.test(106, [&] { return !options_.saveToFolder() && !options_.saveBesideOriginal(); });
        if (!noDestination)
            folderMissing = trap.test(106, [&] { return !IsFolder(options_.folderText()) && !options_.saveBesideOriginal(); });
    }

    if (!listEmpty && !noDestination && !folderMissing) {
        trap.step(108, [&] { busy_.setBusy(true); });

        // Provisioning: the converter build for this system, written where only this user can
        // put a file, and reused only when it is byte for byte the one this program carries.
        // Other copies of the program may be converting with the same file: the lock, held
        // until the end of the run, keeps any of them from removing it meanwhile.
        QString width;
        QByteArray converterBytes;
        QString converterPath;
        std::optional<ConverterLock> converterLock;
        trap.step(110, [&] { width = GetAddressWidth(platform_); });
        if (trap.test(112, [&] { return width == QStringLiteral("64"); }))
            trap.step(114, [&] { converterBytes = converters_.load(Converter64ResourceId); });
        else
            trap.step(116, [&] { converterBytes = converters_.load(Converter32ResourceId); });
        if (!converterBytes.isEmpty())  // a build that could not be loaded was reported already
            trap.step(118, [&] {
                const QString folder = ConverterFolder();
                EnsurePrivateFolder(folder);
                converterLock.emplace(folder);
                WriteFileIfMissing(platform_, converterBytes, ConverterPathIn(folder), files_);
                converterPath = ConverterPathIn(folder);
            });

        // The run converts the entries listed now; entries added meanwhile wait for the next run.
        // Each entry is followed by its identity, so that one removed during the run is skipped
        // and a reordered one is still converted once.
        std::vector<quint64> entries;
        trap.step(122, [&] {
            for (int row = 0; row < list_.count(); ++row)
                entries.push_back(list_.idAt(row));
        });
        const int bound = static_cast<int>(entries.size());
        std::vector<FileFailure> failures;
        // Without a converter on disk no file can be converted; the report above said why, and
        // the closing message says so once instead of failing every file for a missing program.
        const bool converterReady = !converterPath.isEmpty();

        for (int i = 1; converterReady && i <= bound; ++i) {
            QString input;
            bool listed = false;
            trap.step(124, [&] {
                const auto text = list_.pathOf(entries[static_cast<size_t>(i - 1)]);
                listed = text.has_value();
                if (listed)
                    input = *text;
            });
            if (!listed)
                continue;  // removed from the list during the run: not this run's to convert

            trap.step(126, [&] { progress_.setValue(static_cast<double>(i) / bound * 100.0); });
            trap.step(128, [&] { progress_.setText(QStringLiteral("Processing: ") + GetFileName(input)); });
            trap.step(130, [&] { platform_.pumpEvents(); });
            trap.step(132, [&] { busy_.setBusy(true); });

            // The options and the folder box are read afresh for every file.
            QString output;
            if (trap.test(134, [&] { return options_.saveToFolder(); }))
                trap.step(136, [&] { output = OutputPathInFolder(options_.folderText(), input); });
            else if (trap.test(138, [&] { return options_.saveBesideOriginal(); }))
                trap.step(140, [&] { output = OutputPathBesideInput(input); });
            if (output.isEmpty()) {
                failures.push_back({input, QStringLiteral("no place for the result was chosen; select "
                                                          "where the results go and start again")});
                continue;
            }
            if (IsSameFile(output, input)) {
                failures.push_back({input, QStringLiteral("the result would replace the document itself; "
                                                          "save the results to another folder")});
                continue;
            }

            // An older result is not deleted beforehand: the converter replaces it only once the
            // new PDF is complete, so a failed conversion leaves it as it was.
            const OutputStamp before(output);
            qint32 exitCode = 0;
            QString diagnostics;
            trap.step(146, [&] {
                const ConverterCommand command = PdfConversionCommand(converterPath, output, input);
                emit converterStarting(command);
                exitCode = runner_.run(command, 0, &progress_, progress_.text(), BankersRound(progress_.value()),
                                       bound, &diagnostics);
            });
            QString reason = ConversionFailureReason(exitCode, diagnostics, input);
            if (reason.isEmpty() && !before.replacedBy(output))
                reason = QStringLiteral("the converter reported success but wrote no PDF");
            if (!reason.isEmpty())
                failures.push_back({input, reason});
        }

        trap.step(150, [&] {
            // Events run before the lock is taken alone, never while it is held (see ConverterLock).
            platform_.pumpEvents();
            if (converterReady && converterLock && converterLock->becomeLastUser())
                RemoveFileQuietly(converterPath, files_);
            converterLock.reset();
        });
        trap.step(152, [&] { busy_.setBusy(false); });
        trap.step(154, [&] { progress_.setValue(0); });
        trap.step(156, [&] { progress_.setText(RunProgress::IdleText); });
        trap.step(158, [&] {
            const QString message = converterReady ? ClosingMessage(bound, failures) : ConverterNotReadyMessage(bound);
            ShowPlainMessage(platform_, owner, message);
            emit finished(message);
        });
    } else if (noDestination) {
        trap.step(160, [&] {
            ShowPlainMessage(platform_, owner, QStringLiteral("Choose where the results go: \"Save results to this "
                                                  "folder:\" or \"Save results in folder of original file\"."));
        });
    } else if (folderMissing) {
        trap.step(160, [&] { ShowPlainMessage(platform_, owner, MissingFolderMessage(options_.folderText())); });
    } else {
        trap.step(162, [&] { ShowPlainMessage(platform_, owner, QStringLiteral("No files added.")); });
    }
    trap.step(164, [&] { setRunning(false); });
}
