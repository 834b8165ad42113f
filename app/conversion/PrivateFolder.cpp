/*
 * Makes sure the converter's folder exists and is private before anything is written into it. On
 * POSIX the folder is created with 0700, then opened without following links and checked through
 * that open descriptor. It must be a directory, belong to the expected user and keep group and
 * other rights off, which fchmod strips when present. Failures throw AppError with a program error
 * number and a message naming the folder. throwSystemFailure words system errors and gives the
 * disk-full and read-only cases their own cause and remedy. On Windows only creation and the
 * is-a-folder check remain.
 */
#include "conversion/PrivateFolder.h"

#include "conversion/WriteFailure.h"
#include "platform/AppError.h"

#include <QDir>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString notAFolderMessage(const QString& path)
{
    return QStringLiteral("\"%1\" should be the folder of the converter but it is not a folder. "
                          "Delete or rename it and try again.")
        .arg(path);
}

#ifndef Q_OS_WIN

// Maps errno to an AppError and never returns. DescribeWriteFailure's number is kept only for a
// full disk or a read-only file system. Otherwise EACCES and EPERM become PermissionDenied, ENOENT
// and ENOTDIR become PathNotFound, and anything else becomes PathFileAccess.
[[noreturn]] void throwSystemFailure(const QString& path, int error, const char* doing)
{
    const std::error_code code(error, std::generic_category());
    const WriteFailureText text = DescribeWriteFailure(code, QFileInfo(path).absolutePath());
    // A full disk, a used-up quota or a read-only disk is told as such, with what to do.
    if (text.number == ErrorNumber::DiskFull || code == std::errc::read_only_file_system)
        throw AppError(text.number, QStringLiteral("The converter's folder \"%1\" could not be %2: %3. %4")
                                        .arg(path, QString::fromLatin1(doing), text.cause, text.remedy));
    const int number = error == EACCES || error == EPERM ? ErrorNumber::PermissionDenied
                       : error == ENOENT || error == ENOTDIR ? ErrorNumber::PathNotFound
                                                             : ErrorNumber::PathFileAccess;
    throw AppError(number, QStringLiteral("The converter's folder \"%1\" could not be %2: %3. "
                                          "Check that the temporary folder exists and that you "
                                          "may write to it (or set TMPDIR to one), then try again.")
                               .arg(path, QString::fromLatin1(doing),
                                    QString::fromLocal8Bit(std::strerror(error))));
}

// Closes the descriptor when the scope ends, so every throw below releases the opened folder;
// copying is deleted so that it is closed only once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { if (fd_ >= 0) ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

#endif

}  // namespace

#ifdef Q_OS_WIN

void EnsurePrivateFolder(const QString& path, std::optional<unsigned> expectedOwner)
{
    (void)expectedOwner;  // the per-user temporary folder already keeps other accounts out
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        throw AppError(ErrorNumber::PathFileAccess, notAFolderMessage(path));
    if (!info.exists() && !QDir().mkpath(path))
        throw AppError(ErrorNumber::PathFileAccess,
                       QStringLiteral("The converter's folder \"%1\" could not be created. Check "
                                      "that the temporary folder exists and that you may write to "
                                      "it, then try again.")
                           .arg(path));
}

#else

void EnsurePrivateFolder(const QString& path, std::optional<unsigned> expectedOwner)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted because an existing entry is checked below. mkdir does not follow a link
    // at the final name, so a link there only shows up when the folder is opened.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throwSystemFailure(path, errno, "created");

    // Everything below works on the opened folder itself, so that the entry cannot be swapped
    // between the checks.
    const FileDescriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        const int error = errno;
        struct stat entry {};
        // With O_NOFOLLOW, open fails on a link at the path, so lstat examines the entry itself to
        // give the link its own message.
        if (::lstat(native.constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
            throw AppError(ErrorNumber::PathFileAccess,
                           QStringLiteral("The converter's folder \"%1\" is a symbolic link, so "
                                          "another account could control what runs from it; it was "
                                          "not used. Delete the link and try again.")
                               .arg(path));
        if (error == ENOTDIR)
            throw AppError(ErrorNumber::PathFileAccess, notAFolderMessage(path));
        throwSystemFailure(path, error, "opened");
    }

    struct stat state {};
    if (::fstat(folder.get(), &state) != 0)
        throwSystemFailure(path, errno, "examined");
    // Without a given owner the effective user id is expected, the same id that ConverterFolder
    // puts in the folder's name on POSIX.
    const unsigned owner = expectedOwner.value_or(static_cast<unsigned>(::geteuid()));
    if (state.st_uid != owner)
        throw AppError(ErrorNumber::PathFileAccess,
                       QStringLiteral("The converter's folder \"%1\" belongs to another account "
                                      "(user id %2), so it was not used. Delete it, or set TMPDIR "
                                      "to a folder of your own, and try again.")
                           .arg(path)
                           .arg(state.st_uid));

    // The mask 07777 also catches setuid, setgid and sticky bits, so 0755 and 01700 are both reset
    // to exactly 0700.
    if ((state.st_mode & 07777) != 0700) {
        const int changed = ::fchmod(folder.get(), 0700);
        const int error = errno;
        if (::fstat(folder.get(), &state) != 0)
            throwSystemFailure(path, errno, "examined");
        // After the change only group and other bits decide. If fchmod reported success yet they
        // remain, EPERM is named as the reason; otherwise the errno saved from fchmod is named.
        if ((state.st_mode & 077) != 0)
            throw AppError(ErrorNumber::PermissionDenied,
                           QStringLiteral("Other accounts may use the converter's folder \"%1\" "
                                          "and its rights could not be restricted (%2). Delete "
                                          "the folder and try again.")
                               .arg(path, QString::fromLocal8Bit(std::strerror(changed == 0 ? EPERM : error))));
    }
}

#endif
