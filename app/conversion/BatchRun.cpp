// "Start Converting": every file of the list becomes a PDF, one after the other in list order,
// by the converter that travels inside the program.
#include "shell/Form1.h"

#include "conversion/ConversionTestSeams.h"
#include "conversion/ConverterCommand.h"
#include "conversion/OutputPath.h"
#include "conversion/OutputStamp.h"
#include "conversion/PathHelpers.h"
#include "conversion/PrivateFolder.h"
#include "conversion/ProcessRunner.h"
#include "conversion/Provisioning.h"
#include "conversion/RunReport.h"
#include "conversion/WaitAnimation.h"
#include "input/FileListView.h"
#include "platform/Platform.h"
#include "shell/ErrorTrap.h"
#include "shell/PlainMessage.h"
#include "shell/Pointer.h"
#include "shell/TextProgressBar.h"

#include <QLineEdit>
#include <QRadioButton>
#include <vector>

void Form1::PushButton2_Click()
{
    ErrorTrap trap(QStringLiteral("in Velloran2021/08/31.Form1.PushButton2_Click "));
    // A second press while a run waits on the converter reaches this handler through the event
    // pump and is ignored.
    if (trap.test(100, [&] { return IsConverting; }))
        return;
    trap.step(102, [&] { IsConverting = true; });

    bool listEmpty = false, noDestination = false, folderMissing = false;
    listEmpty = trap.test(104, [&] { return ListView1()->count() == 0; });
    if (!listEmpty) {
        noDestination = trap.test(106, [&] { return !Option1()->isChecked() && !Option2()->isChecked(); });
        if (!noDestination)
            folderMissing = trap.test(106, [&] { return !IsFolder(Text1()->text()) && !Option2()->isChecked(); });
    }

    if (!listEmpty && !noDestination && !folderMissing) {
        trap.step(108, [&] { SetMousePointer(Pointer::Hourglass); });

        // Provisioning: the converter build for this system, written where only this user can
        // put a file, and reused only when it is byte for byte the one this program carries.
        QString width;
        QByteArray converterBytes;
        QString converterPath;
        trap.step(110, [&] { width = GetAddressWidth(); });
        if (trap.test(112, [&] { return width == QStringLiteral("64"); }))
            trap.step(114, [&] { converterBytes = LoadConverterResource(Converter64ResourceId); });
        else
            trap.step(116, [&] { converterBytes = LoadConverterResource(Converter32ResourceId); });
        trap.step(118, [&] {
            if (const auto standIn = ConverterBytesForTests())
                converterBytes = *standIn;
            const QString folder = ConverterFolder();
            converterPath = ConverterPathIn(folder);
            EnsurePrivateFolder(folder);
            WriteFileIfMissing(converterBytes, converterPath);
        });

        // The run converts the entries listed now; entries added meanwhile wait for the next run.
        // Each entry is followed by its identity, so that one removed during the run is skipped
        // and a reordered one is still converted once.
        std::vector<quint64> entries;
        trap.step(122, [&] {
            for (int i = 1; i <= ListView1()->count(); ++i)
                entries.push_back(ListView1()->idAt(i));
        });
        const int bound = static_cast<int>(entries.size());
        std::vector<FileFailure> failures;

        for (int i = 1; i <= bound; ++i) {
            QString input;
            bool listed = false;
            trap.step(124, [&] {
                const auto text = ListView1()->textOf(entries[static_cast<size_t>(i - 1)]);
                listed = text.has_value();
                if (listed)
                    input = *text;
            });
            if (!listed)
                continue;  // removed from the list during the run: not this run's to convert

            trap.step(126, [&] { ProgressBar1()->setBarValue(static_cast<double>(i) / bound * 100.0); });
            trap.step(128, [&] { ProgressBar1()->setText(QStringLiteral("Processing: ") + GetFileName(input)); });
            trap.step(130, [&] { platform().pumpEvents(); });
            trap.step(132, [&] { SetMousePointer(Pointer::Hourglass); });

            // The options and the folder box are read afresh for every file.
            QString output;
            if (trap.test(134, [&] { return Option1()->isChecked(); }))
                trap.step(136, [&] { output = OutputPathInFolder(Text1()->text(), input); });
            else if (trap.test(138, [&] { return Option2()->isChecked(); }))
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
                NotifyCommandObserver(command);
                exitCode = RunAndWait(command, 0, ProgressBar1(), ProgressBar1()->text(),
                                      BankersRound(ProgressBar1()->barValue()), bound, &diagnostics);
            });
            QString reason = ConversionFailureReason(exitCode, diagnostics, input);
            if (reason.isEmpty() && !before.replacedBy(output))
                reason = QStringLiteral("the converter reported success but wrote no PDF");
            if (!reason.isEmpty())
                failures.push_back({input, reason});
        }

        trap.step(150, [&] {
            if (!converterPath.isEmpty())
                DeleteFileQuiet(converterPath);
        });
        trap.step(152, [&] { SetMousePointer(Pointer::Default); });
        trap.step(154, [&] { ProgressBar1()->setBarValue(0); });
        trap.step(156, [&] { ProgressBar1()->setText(QStringLiteral("Progress Bar")); });
        trap.step(158, [&] { ShowPlainMessage(this, ClosingMessage(bound, failures)); });
    } else if (noDestination) {
        trap.step(160, [&] {
            ShowPlainMessage(this, QStringLiteral("Choose where the results go: \"Save results to this "
                                                  "folder:\" or \"Save results in folder of original file\"."));
        });
    } else if (folderMissing) {
        trap.step(160, [&] { ShowPlainMessage(this, QStringLiteral("Folder does not exist. Please select another folder.")); });
    } else {
        trap.step(162, [&] { ShowPlainMessage(this, QStringLiteral("No files added.")); });
    }
    trap.step(164, [&] { IsConverting = false; });
}
