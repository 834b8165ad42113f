/*
 * Implements the real-disk side of FileOperations with direct system calls on each platform. It
 * also holds the helpers that turn QString paths into std::filesystem paths, and system error
 * codes into the program's error numbers and readable text. Failures come back as std::error_code
 * values for callers such as deletion and provisioning. Those callers then map them with
 * ErrorNumberForFileFailure and DescribeSystemError.
 */
#include "conversion/FileOperations.h"

#include "platform/AppError.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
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
    // Example: when "/a/b/c.txt" is missing, an existing "/a/b" gives FileNotFound and a missing
    // "/a/b" gives PathNotFound.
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
    // unlink refuses a folder, so a folder path fails here instead of being removed.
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

std::error_code DiskFileOperations::createFile(const QString& path, const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    std::error_code error;
    qint64 written = 0;
    while (!error && written < bytes.size()) {
        DWORD part = 0;
        // WriteFile takes a DWORD length, so large buffers go in parts of at most 1 << 30 bytes (1
        // GiB); a 3 GiB buffer takes three calls.
        const DWORD wanted = static_cast<DWORD>(qMin<qint64>(bytes.size() - written, 1 << 30));
        if (!WriteFile(file, bytes.constData() + written, wanted, &part, nullptr))
            error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        written += part;
    }
    if (!CloseHandle(file) && !error)
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return error;
#else
    // O_EXCL fails with EEXIST when anything, a link included, already sits at the path; the
    // staging loop in provisioning retries on that. The rights are 0700 before the umask applies.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0700);
    if (fd < 0)
        return std::error_code(errno, std::generic_category());
    std::error_code error;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t part = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        // A write interrupted by a signal is retried. A zero-byte write is reported as EIO, so the
        // loop cannot spin forever on no progress.
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0) {
            error = std::error_code(part < 0 ? errno : EIO, std::generic_category());
            break;
        }
        written += part;
    }
    // A full disk may be told only when the data reaches it (network and copy-on-write file
    // systems): the file counts as written once it is on the disk.
    if (!error && ::fsync(fd) != 0)
        error = std::error_code(errno, std::generic_category());
    // An EINTR from close is not treated as a failure, and an earlier write or sync error is kept
    // over any close error.
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = std::error_code(errno, std::generic_category());
    return error;
#endif
}
