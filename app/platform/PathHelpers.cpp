#include "platform/PathHelpers.h"

#include <QFileInfo>

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}

bool IsFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

QString GetFileName(const QString& path, QChar separator)
{
    const qsizetype last = path.lastIndexOf(separator);
    return last < 0 ? path : path.mid(last + 1);
}

QString GetFolderPath(const QString& path, QChar separator)
{
    const qsizetype last = path.lastIndexOf(separator);
    return last < 0 ? QString() : path.left(last + 1);
}

QString StripExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name that only starts with "." (".psd") has no extension to take away.
    return dot <= 0 ? name : name.left(dot);
}

namespace {

// One left-to-right pass that replaces each non-overlapping doubled separator by a single one.
QString collapseDoubledSeparators(QStringView text, QChar separator)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result.append(text[i]);
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator)
            ++i;  // the second of the pair is dropped; a third one starts a new pair
    }
    return result;
}

}  // namespace

QString NormalizePath(const QString& path, QChar separator)
{
    if (path.isEmpty() || path.front() != separator)
        return collapseDoubledSeparators(path, separator);

    qsizetype leading = 0;
    while (leading < path.size() && path[leading] == separator)
        ++leading;
    // "\\server\share" must keep both of its leading separators; POSIX has no such form, and
    // "//x" means the same as "/x" there.
    const QString root = separator == u'\\' ? QString(2, separator) : QString(1, separator);
    return root + collapseDoubledSeparators(QStringView(path).mid(leading), separator);
}
