/*
 * Maps a failed write's error code to an error number, a plain cause and a remedy, testing a full
 * disk, a used-up quota, a read-only disk and missing rights in that order, and falling back to
 * the system's own wording.
 */
#include "conversion/WriteFailure.h"

#include "conversion/FileOperations.h"
#include "platform/AppError.h"

#include <cerrno>

namespace {
// Matches only where the platform defines EDQUOT, and only for codes of the generic category; any
// other quota error takes the final fallback.
bool isQuotaExceeded(const std::error_code& error)
{
#ifdef EDQUOT
    if (error.category() == std::generic_category() && error.value() == EDQUOT)
        return true;
#endif
    (void)error;
    return false;
}
}  // namespace

QString TemporaryFolderVariable()
{
#ifdef Q_OS_WIN
    // Names only TEMP, the first variable the Windows temporary folder is read from.
    return QStringLiteral("TEMP");
#else
    return QStringLiteral("TMPDIR");
#endif
}

WriteFailureText DescribeWriteFailure(const std::error_code& error, const QString& folder)
{
    const QString variable = TemporaryFolderVariable();
    if (error == std::errc::no_space_on_device)
        return {ErrorNumber::DiskFull, QStringLiteral("the disk is full"),
                QStringLiteral("Free some space on the disk that holds \"%1\", or set %2 to a folder on "
                               "another disk, then start again.")
                    .arg(folder, variable)};
    if (isQuotaExceeded(error))
        return {ErrorNumber::DiskFull, QStringLiteral("your disk quota is used up"),
                QStringLiteral("Delete files you no longer need from the disk that holds \"%1\", or set "
                               "%2 to a folder on another disk, then start again.")
                    .arg(folder, variable)};
    // Tested before the rights check, so a read-only disk gets its own cause although both carry
    // PermissionDenied; its remedy names no folder.
    if (error == std::errc::read_only_file_system)
        return {ErrorNumber::PermissionDenied, QStringLiteral("the disk is read-only"),
                QStringLiteral("Set %1 to a folder on a disk you may write to, then start again.").arg(variable)};
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return {ErrorNumber::PermissionDenied, QStringLiteral("you may not write to \"%1\"").arg(folder),
                QStringLiteral("Give yourself the right to write there, or set %1 to a folder of your "
                               "own, then start again.")
                    .arg(variable)};
    // Everything else, a missing folder included, becomes PathFileAccess with the system's
    // description as the cause.
    return {ErrorNumber::PathFileAccess, DescribeSystemError(error),
            QStringLiteral("Check that the folder exists, that you may write to it and that no "
                           "conversion is still running, then try again.")};
}
