/*
 * Turns a drop of exactly one existing local file or folder into the folder a result would go to,
 * written with native separators and one trailing separator; any other drop gives nothing.
 */
#include "conversion/DroppedOutputFolder.h"

#include "platform/PathHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

std::optional<QString> DroppedOutputFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    // The folder as the user saw it in the file manager: links are not resolved.
    const QFileInfo dropped(path);
    QString folder;
    // A folder is kept as dropped, and a file names the folder that holds it:
    // "/home/u/pics/cat.psd" gives "/home/u/pics", which ends up as "/home/u/pics/".
    if (dropped.isDir())
        folder = path;
    else if (dropped.exists())
        folder = dropped.absolutePath();
    else
        return std::nullopt;
    folder = QDir::toNativeSeparators(folder);
    if (!folder.endsWith(NativeSeparator))
        folder += NativeSeparator;
    return folder;
}
