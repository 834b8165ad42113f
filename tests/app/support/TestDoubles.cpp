#include "support/TestDoubles.h"

#include <QFile>
#include <sys/stat.h>

FolderIdentity FaultyFolderReader::identify(const QString& folder)
{
    check(folder);
    return disk_.identify(folder);
}

void FaultyFolderReader::forEachSubFolder(const QString& folder,
                                          const std::function<void(const QString&, const FolderIdentity&)>& visit)
{
    check(folder);
    disk_.forEachSubFolder(folder, visit);
}

void FaultyFolderReader::forEachEntryName(const QString& folder, const std::function<void(const QString&)>& visit)
{
    check(folder);
    disk_.forEachEntryName(folder, visit);
}

void FaultyFolderReader::check(const QString& folder)
{
    if (!fault)
        return;
    if (const int code = fault(folder))
        ThrowFolderReadError(code, folder);
}

std::error_code ReadOnlyGuardingFiles::removeEntry(const QString& path)
{
    ++removals;
    struct stat state {};
    // A link is judged by itself, as a system that guards read-only files judges it.
    if (::lstat(QFile::encodeName(path).constData(), &state) == 0 && !S_ISLNK(state.st_mode) &&
        !(state.st_mode & S_IWUSR))
        return std::make_error_code(std::errc::permission_denied);
    return disk_.removeEntry(path);
}

std::error_code ReadOnlyGuardingFiles::addOwnerWrite(const QString& path)
{
    ++writeGrants;
    return disk_.addOwnerWrite(path);
}

std::error_code FailingFileWriter::createFile(const QString& path, const QByteArray& bytes)
{
    ++attempts;
    if (const std::error_code partial = disk_.createFile(path, bytes.left(writtenBefore)))
        return partial;
    return std::error_code(error, std::generic_category());
}
