// Files and folders dropped on the list from the desktop: a file is appended as it is, a folder
// is expanded into every file below it.
#include "shell/Form1.h"

#include "conversion/PathHelpers.h"
#include "input/FileListView.h"
#include "input/FolderScan.h"
#include "platform/Platform.h"
#include "shell/AppError.h"
#include "shell/ApplicationIdentity.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

namespace {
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

void ReportDropFailure(QWidget* owner, const QString& path, const QString& reason)
{
    platform().messageBox(owner,
                          QStringLiteral("%1 could not be added to the list: %2\r\rCheck that it still "
                                         "exists and that you may read it, then drop it again.")
                              .arg(path, reason),
                          ApplicationTitle(), MessageButtons::Ok, MessageIcon::Warning);
}
}  // namespace

void Form1::ListView1_OLEDragOver(const QMimeData* Data, Qt::DropActions& Effect)
{
    if (DroppedFiles(Data).isEmpty()) {
        Effect = Qt::IgnoreAction;
        return;
    }
    // The list only reads the dropped paths. A source told that its files were moved would
    // delete them, so only copying or linking is offered back.
    Effect &= Qt::CopyAction | Qt::LinkAction;
}

void Form1::ListView1_OLEDragDrop(const QMimeData* Data, Qt::DropActions& /*Effect*/)
{
    // Read every path first: scanning a folder lets window events run, and the drop's data does
    // not outlive the drop.
    const QStringList dropped = DroppedFiles(Data);
    for (const QString& path : dropped) {
        try {
            if (IsFolder(path))
                AddFolderFiles(*ListView1(), WithoutTrailingSeparator(path), QStringLiteral("*.*"));
            else
                ListView1()->add(path);
        } catch (const AppError& error) {
            // Entries appended before the failure stay; the other dropped items still come.
            ReportDropFailure(this, path, error.description());
        } catch (const std::exception& error) {
            ReportDropFailure(this, path, QString::fromUtf8(error.what()));
        }
    }
}
