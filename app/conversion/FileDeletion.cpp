/*
 * Deletes single files, never folders. RemoveFileQuietly tries one plain removal through
 * FileOperations. Only when that fails does it hand the path to ForceDeleteFile, which checks the
 * entry, adds the owner's write right and removes it again, throwing AppError with a program error
 * number. The quiet forms catch every exception, so callers never see a failure.
 */
#include "conversion/FileDeletion.h"

#include "conversion/FileOperations.h"
#include "platform/AppError.h"
#include "platform/PathHelpers.h"
#include "platform/Platform.h"

#include <filesystem>

void ForceDeleteFile(const QString& path, FileOperations& files)
{
    const auto fsPath = ToFileSystemPath(path);
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as existing and is
    // deleted itself rather than reported missing.
    const auto status = std::filesystem::symlink_status(fsPath, error);
    if (error || !std::filesystem::exists(status)) {
        // A failed status query is mapped like any file failure; a clean query that finds nothing
        // is always FileNotFound.
        const int number = error ? ErrorNumberForFileFailure(error, path) : ErrorNumber::FileNotFound;
        throw AppError(number, QStringLiteral("The file \"%1\" could not be deleted because it "
                                              "does not exist. Check the path and try again.")
                                   .arg(path));
    }
    if (std::filesystem::is_directory(status))
        throw AppError(ErrorNumber::PathFileAccess,
                       QStringLiteral("\"%1\" is a folder, not a file, so it was not deleted.")
                           .arg(path));

    // A read-only file must be made writable first where the system insists (Windows). A symbolic
    // link is deleted itself, so its target's rights are left alone.
    if (!std::filesystem::is_symlink(status))
        files.addOwnerWrite(path);
    error = files.removeEntry(path);
    if (error) {
        throw AppError(ErrorNumberForFileFailure(error, path),
                       QStringLiteral("The file \"%1\" could not be deleted: %2. Close any program "
                                      "that uses it and check that you may change its folder.")
                           .arg(path, DescribeSystemError(error)));
    }
}

void DeleteFileQuiet(Platform& platform, const QString& path, FileOperations& files)
{
    platform.pumpEvents();
    RemoveFileQuietly(path, files);
}

void RemoveFileQuietly(const QString& path, FileOperations& files)
{
    try {
        if (path.isEmpty() || IsFolder(path))
            return;
        // removeEntry returns an empty error_code on success, so this returns as soon as the plain
        // delete worked.
        if (!files.removeEntry(path))
            return;
        ForceDeleteFile(path, files);
    } catch (...) {
        // A leftover file is harmless here; the caller goes on either way.
    }
}
