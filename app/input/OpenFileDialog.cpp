/*
 * Turns the paths chosen in the platform's open dialog into one answer text. A single path is
 * returned as it is. Several paths become their shared folder followed by each path relative to
 * it, joined by NUL characters. It throws when the paths share no folder or the answer exceeds
 * maxFileSize, and it sets fileName only on success.
 */
#include "input/OpenFileDialog.h"

#include "platform/PathHelpers.h"
#include "platform/Platform.h"
#include "platform/AppError.h"

#include <QDir>

namespace {
// The folder part of a path: no trailing separator, except that a root keeps its own ("/",
// "C:\", "\\server\share\" style roots end in one).
QString ParentFolder(const QString& path, QChar separator)
{
    const qsizetype cut = path.lastIndexOf(separator);
    if (cut < 0)
        return QString();
    QString folder = path.left(cut);
    // "/home/ann/a.txt" gives "/home/ann"; "/a.txt" gives "" and so "/"; "C:\a.txt" gives "C:" and
    // so "C:\".
    if (folder.isEmpty() || folder.endsWith(u':'))
        folder += separator;
    return folder;
}

bool IsInside(const QString& path, const QString& folder, QChar separator)
{
    // The added separator keeps "/home/ann" from counting as holding "/home/anna/x".
    const QString prefix = folder.endsWith(separator) ? folder : folder + separator;
    return path.startsWith(prefix);
}

// The deepest folder that holds every path; "" when they share none (different drives).
QString SharedFolder(const QStringList& paths, QChar separator)
{
    QString folder = ParentFolder(paths.first(), separator);
    for (const QString& path : paths) {
        while (!folder.isEmpty() && !IsInside(path, folder, separator)) {
            // Climbs one level per pass: "/home/a" facing "/home/b/y" becomes "/home"; "C:\"
            // climbs to "", ending the search.
            const QString up = ParentFolder(folder.endsWith(separator) && folder.size() > 1
                                                ? folder.left(folder.size() - 1)
                                                : folder,
                                            separator);
            // A folder that is its own parent is dropped, so the climb always ends.
            folder = (up == folder) ? QString() : up;
        }
    }
    return folder;
}
}  // namespace

QString DialogAnswerText(const QStringList& paths, QChar separator)
{
    if (paths.isEmpty())
        return QString();
    if (paths.size() == 1)
        return paths.first();
    const QString folder = SharedFolder(paths, separator);
    if (folder.isEmpty())
        throw AppError(ErrorNumber::Generic,
                       QStringLiteral("The chosen files lie on different drives. Add the files of each "
                                      "drive in a separate step."));
    // With shared folder "/home", skip is 6 and "/home/a/x" adds "a/x"; the root "/" already ends
    // in the separator, so skip is 1.
    const qsizetype skip = folder.endsWith(separator) ? folder.size() : folder.size() + 1;
    QString answer = folder;
    for (const QString& path : paths) {
        answer += QChar(u'\0');
        answer += path.mid(skip);
    }
    return answer;
}

void OpenFileDialog::showOpen(QWidget* owner)
{
    OpenFilesRequest request;
    request.title = title;
    request.filter = filter;
    request.multiSelect = (flags & AllowMultiSelect) != 0;
    QStringList chosen = platform_.openFiles(owner, request);
    // The folder search splits only on NativeSeparator, so the paths are converted first.
    for (QString& path : chosen)
        path = QDir::toNativeSeparators(path);
    const QString answer = DialogAnswerText(chosen, NativeSeparator);
    if (answer.size() > maxFileSize)
        throw AppError(ErrorNumber::SelectionTooLarge,
                       QStringLiteral("The file names chosen (%1 characters) do not fit into the "
                                      "dialog's buffer of %2 characters.")
                           .arg(answer.size())
                           .arg(maxFileSize));
    fileName = answer;
}
