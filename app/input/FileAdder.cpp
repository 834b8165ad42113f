#include "input/FileAdder.h"

#include "input/FileListModel.h"
#include "input/FolderScanner.h"
#include "platform/AppError.h"
#include "platform/AppSettings.h"
#include "platform/ApplicationIdentity.h"
#include "platform/BusyState.h"
#include "platform/ErrorReport.h"
#include "platform/ErrorTrap.h"
#include "platform/PathHelpers.h"
#include "platform/PlainMessage.h"
#include "platform/Platform.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

namespace {
// Long names, Explorer style, multiple selection, read-only box checked.
constexpr int AddFilesDialogFlags = 2621953;

const QString TooManyFilesMessage =
    QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");

const QString AddFolderTag = QStringLiteral("in Velloran2021/08/31.Form1.PushButton4_Click ");

const QString ExtensionPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");

// The desktop's list of dropped files: the local file URLs of the data, in the source's order.
QStringList DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << QDir::toNativeSeparators(url.toLocalFile());
    }
    return files;
}

// A dropped folder as the scan expects it: no trailing separator, unless it is a root.
QString WithoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(NativeSeparator) && !folder.endsWith(QStringLiteral(":") + NativeSeparator))
        folder.chop(1);
    return folder;
}

void ReportDropFailure(Platform& platform, QWidget* owner, const QString& path, const QString& reason)
{
    platform.messageBox(owner,
                        QStringLiteral("%1 could not be added to the list: %2\r\rCheck that it still "
                                       "exists and that you may read it, then drop it again.")
                            .arg(path, reason),
                        ApplicationTitle(), MessageButtons::Ok, MessageIcon::Warning);
}
}  // namespace

FileAdder::FileAdder(Platform& platform, AppSettings& settings, BusyState& busy, FileListModel& list,
                     FolderScanner& scanner, QObject* parent)
    : QObject(parent), platform_(platform), settings_(settings), busy_(busy), list_(list), scanner_(scanner),
      dialog_(platform)
{
}

void FileAdder::addPickedFiles(QWidget* owner)
{
    ErrorTrap trap(platform_, QStringLiteral("in Velloran2021/08/31.Form1.PushButton1_Click "));
    // A selection too large for the dialog's buffer points the user to "Add All" instead of
    // showing the error report; the handler then ends.
    trap.setSpecialHandler([this, owner](const AppError& error) {
        if (error.number() != ErrorNumber::SelectionTooLarge)
            return false;
        ShowPlainMessage(platform_, owner, TooManyFilesMessage);
        return true;
    });
    QStringList parts;
    QString path;
    qsizetype first = 0;
    qsizetype last = -1;

    trap.step(104, [&] { dialog_.fileName.clear(); });
    trap.step(106, [&] { dialog_.flags = AddFilesDialogFlags; });
    trap.step(108, [&] { dialog_.title = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"); });
    trap.step(110, [&] { dialog_.filter = QStringLiteral("PSD Files (*.psd)|*.psd|"); });
    trap.step(112, [&] { dialog_.showOpen(owner); });
    if (trap.test(114, [&] { return dialog_.fileName.isEmpty(); }))
        return;
    trap.step(116, [&] { parts = dialog_.fileName.split(QChar(u'\0')); });
    if (trap.test(118, [&] { return parts.size() - 1 == 0; })) {
        trap.step(120, [&] { path = parts.at(0); });
        trap.step(122, [&] { list_.append(path); });
        return;
    }
    if (trap.test(124, [&] { return !(parts.size() - 1 > 0); }))
        return;
    trap.step(126, [&] { first = 0 + 1; });
    trap.step(128, [&] { last = parts.size() - 1; });
    for (qsizetype i = first; i <= last && !trap.ended(); ++i) {
        trap.step(136, [&] { path = parts.at(0) + NativeSeparator + parts.at(i); });
        trap.step(138, [&] { path = NormalizePath(path); });
        trap.step(140, [&] { list_.append(path); });
    }
}

void FileAdder::addFolderFiles(QWidget* owner)
{
    ErrorTrap trap(platform_, AddFolderTag);
    QString answer;
    QString folder;

    trap.step(100, [&] {
        answer = platform_.promptText(owner, ExtensionPrompt, ApplicationTitle(), settings_.scanExtension());
        if (!answer.isEmpty())
            settings_.setScanExtension(answer);
    });
    if (trap.test(102, [&] { return answer.isEmpty(); }))
        return;
    trap.step(104, [&] {
        folder = platform_.browseForFolder(owner, QStringLiteral("Please select folder:"),
                                           settings_.lastScannedFolder());
    });
    if (trap.test(106, [&] { return folder.isEmpty(); }))
        return;
    trap.step(333, [&] { lastFolder_ = folder; });
    trap.step(334, [&] { settings_.setLastScannedFolder(lastFolder_); });
    // Busy: removal and clearing wait for the scan to end.
    trap.step(112, [&] { busy_.setBusy(true); });
    trap.step(114, [&] {
        // The scan tells which of its statements failed; the report names that one, and the
        // handler goes on with ending the busy state.
        try {
            scanner_.addFolderFiles(list_, folder, QStringLiteral("*.") + answer);
        } catch (const FolderScanError& failure) {
            ReportError(platform_, AddFolderTag, failure.line(), failure.description());
        }
    });
    trap.step(136, [&] { busy_.setBusy(false); });
}

Qt::DropActions FileAdder::acceptedDropActions(const QMimeData* data, Qt::DropActions offered)
{
    if (DroppedFiles(data).isEmpty())
        return Qt::IgnoreAction;
    // The list only reads the dropped paths. A source told that its files were moved would
    // delete them, so only copying or linking is offered back.
    return offered & (Qt::CopyAction | Qt::LinkAction);
}

void FileAdder::addDropped(const QMimeData* data, QWidget* owner)
{
    // Read every path first: scanning a folder lets window events run, and the drop's data does
    // not outlive the drop.
    const QStringList dropped = DroppedFiles(data);
    for (const QString& path : dropped) {
        try {
            if (IsFolder(path))
                scanner_.addFolderFiles(list_, WithoutTrailingSeparator(path), QStringLiteral("*.*"));
            else
                list_.append(path);
        } catch (const AppError& error) {
            // Entries appended before the failure stay; the other dropped items still come.
            ReportDropFailure(platform_, owner, path, error.description());
        } catch (const std::exception& error) {
            ReportDropFailure(platform_, owner, path, QString::fromUtf8(error.what()));
        }
    }
}
