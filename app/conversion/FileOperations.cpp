#include "conversion/FileOperations.h"

#include "platform/AppError.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

std::filesystem::path ToFileSystemPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

int ErrorNumberForFileFailure(const std::error_code& error, const QString& path)
{
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system || error == std::errc::text_file_busy)
        return ErrorNumber::PermissionDenied;
    if (error == std::errc::no_such_file_or_directory) {
        // The entry itself is missing only when the folder that should hold it is there.
        const QString folder = QFileInfo(path).absolutePath();
        return QFileInfo(folder).isDir() ? ErrorNumber::FileNotFound : ErrorNumber::PathNotFound;
    }
    if (error == std::errc::not_a_directory)
        return ErrorNumber::PathNotFound;
    return ErrorNumber::PathFileAccess;
}

QString DescribeSystemError(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

std::error_code DiskFileOperations::removeEntry(const QString& path)
{
#ifdef Q_OS_WIN
    if (DeleteFileW(reinterpret_cast<const wchar_t*>(path.utf16())))
        return {};
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
#else
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return {};
    return std::error_code(errno, std::generic_category());
#endif
}

std::error_code DiskFileOperations::addOwnerWrite(const QString& path)
{
    std::error_code error;
    std::filesystem::permissions(ToFileSystemPath(path), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
    return error;
}
