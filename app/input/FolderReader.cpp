/*
 * Reads folders for the scan from the host file system and turns each failure into an AppError of
 * one of three kinds. On POSIX, entries come from opendir/readdir, and a folder's identity is its
 * device and inode from stat, with sub-folders checked by fstatat relative to the open folder. On
 * Windows, the same reads go through std::filesystem, and the identity is a hash of the
 * lower-cased canonical path. Both branches send every error code through ThrowFolderError, so
 * callers see the same numbers on either system.
 */
#include "input/FolderReader.h"

#include "platform/AppError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <filesystem>
#include <fstream>
#include <system_error>
#else
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// EACCES or EPERM become PermissionDenied, ENOENT or ENOTDIR become PathNotFound, and any other
// code becomes PathFileAccess, the only message that shows `reason`.
[[noreturn]] void ThrowFolderError(int code, const QString& folder, const QString& reason)
{
    const QString where = QDir::toNativeSeparators(folder);
    if (code == EACCES || code == EPERM)
        throw AppError(ErrorNumber::PermissionDenied,
                       QStringLiteral("Permission denied: the folder \"%1\" may not be read. "
                                      "Ask its owner for read access, or choose another folder.")
                           .arg(where));
    if (code == ENOENT || code == ENOTDIR)
        throw AppError(ErrorNumber::PathNotFound,
                       QStringLiteral("Path not found: the folder \"%1\" is gone or is no longer a folder. "
                                      "Choose the folder again.")
                           .arg(where));
    throw AppError(ErrorNumber::PathFileAccess,
                   QStringLiteral("Path/File access error: the folder \"%1\" could not be read (%2). "
                                  "Check that its drive is still connected, then try again.")
                       .arg(where, reason));
}
}  // namespace

void ThrowFolderReadError(int code, const QString& folder)
{
    // The reason is the C library's text for the code, decoded from the local 8-bit encoding.
    ThrowFolderError(code, folder, QString::fromLocal8Bit(std::strerror(code)));
}

int EncodedLength(const QString& path)
{
    // Counts bytes, not characters: under a UTF-8 encoding "é" is one QChar but two bytes, so a
    // name can reach the limits above before its QString length does.
    return static_cast<int>(QFile::encodeName(path).size());
}

#ifndef Q_OS_WIN

namespace {
struct DirCloser {
    // The handle closes the folder on every exit, including when a visit callback throws.
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

DirHandle OpenFolder(const QString& folder)
{
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        // errno is copied at once, before strerror or a Qt call can change it.
        const int code = errno;
        ThrowFolderError(code, folder, QString::fromLocal8Bit(std::strerror(code)));
    }
    return DirHandle(dir);
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Walks the entries of an open folder; a read error after some entries is thrown like an open error.
template <typename Visit>
void ReadEntries(DIR* dir, const QString& folder, Visit&& visit)
{
    for (;;) {
        // readdir returns null both at the end and on failure; clearing errno first is what tells
        // them apart.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (const int code = errno)
                ThrowFolderError(code, folder, QString::fromLocal8Bit(std::strerror(code)));
            return;
        }
        if (!IsDotOrDotDot(entry->d_name))
            visit(*entry);
    }
}
}  // namespace

int MaxNameLength()
{
    return NAME_MAX;
}

int MaxPathLength()
{
    return PATH_MAX;
}

FolderIdentity DiskFolderReader::identify(const QString& folder)
{
    struct stat st {};
    if (stat(QFile::encodeName(folder).constData(), &st) != 0) {
        const int code = errno;
        ThrowFolderError(code, folder, QString::fromLocal8Bit(std::strerror(code)));
    }
    // stat follows links, so a link to a folder passes; anything else fails as ENOTDIR, which maps
    // to PathNotFound.
    if (!S_ISDIR(st.st_mode))
        ThrowFolderError(ENOTDIR, folder, QString());
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

void DiskFolderReader::forEachSubFolder(const QString& folder,
                      const std::function<void(const QString& name, const FolderIdentity& id)>& visit)
{
    const DirHandle dir = OpenFolder(folder);
    const int fd = dirfd(dir.get());
    ReadEntries(dir.get(), folder, [&](const dirent& entry) {
        // Plain files need no further look; anything that may be or lead to a folder does.
        if (entry.d_type != DT_DIR && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
            return;
        struct stat st {};
        // Flags 0 make fstatat follow links, so a link to a folder yields the target's device and
        // inode, which lets the scan spot a folder it already walked.
        if (fstatat(fd, entry.d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
            return;  // a broken link, or a link to a file
        visit(QFile::decodeName(entry.d_name),
              FolderIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)});
    });
}

void DiskFolderReader::forEachEntryName(const QString& folder, const std::function<void(const QString& name)>& visit)
{
    const DirHandle dir = OpenFolder(folder);
    ReadEntries(dir.get(), folder, [&](const dirent& entry) { visit(QFile::decodeName(entry.d_name)); });
}

bool DiskFolderReader::opensAsRegularFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    // The regular-file test comes first, so a pipe or device is never opened; O_NONBLOCK keeps the
    // open itself from waiting.
    if (encoded.isEmpty() || stat(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only whether the open succeeds matters, so the descriptor is closed at once.
    close(fd);
    return true;
}

#else  // Q_OS_WIN: the same reads through std::filesystem; folders have no inode, so the path stands in.

namespace fs = std::filesystem;

namespace {
fs::path NativePath(const QString& path)
{
    return fs::path(path.toStdWString());
}

[[noreturn]] void ThrowFromCode(const std::error_code& error, const QString& folder)
{
    // Folds the error_code into errno values ThrowFolderError knows; anything else becomes EIO,
    // reported as PathFileAccess with the system's message.
    int code = EIO;
    if (error == std::errc::permission_denied)
        code = EACCES;
    else if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        code = ENOENT;
    ThrowFolderError(code, folder, QString::fromStdString(error.message()));
}
}  // namespace

int MaxNameLength()
{
    return 259;
}

int MaxPathLength()
{
    return 260;
}

FolderIdentity DiskFolderReader::identify(const QString& folder)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(NativePath(folder), error);
    if (error)
        ThrowFromCode(error, folder);
    // Device stays 0 and the hash fills the inode field, so paths differing only in letter case
    // give one identity.
    return {0, static_cast<quint64>(qHash(QString::fromStdWString(canonical.wstring()).toLower()))};
}

void DiskFolderReader::forEachSubFolder(const QString& folder,
                      const std::function<void(const QString& name, const FolderIdentity& id)>& visit)
{
    forEachEntryName(folder, [&](const QString& name) {
        const QString path = QDir(folder).filePath(name);
        std::error_code error;
        // The error overload swallows failures, so an entry that cannot be checked counts as not a
        // folder; identify of a found folder may still throw out of the listing.
        if (fs::is_directory(NativePath(path), error))
            visit(name, identify(path));
    });
}

void DiskFolderReader::forEachEntryName(const QString& folder, const std::function<void(const QString& name)>& visit)
{
    std::error_code error;
    // The iterator leaves out "." and "..", as the POSIX branch does.
    fs::directory_iterator it(NativePath(folder), error), end;
    if (error)
        ThrowFromCode(error, folder);
    for (; it != end; it.increment(error)) {
        visit(QString::fromStdWString(it->path().filename().wstring()));
    }
    if (error)
        ThrowFromCode(error, folder);
}

bool DiskFolderReader::opensAsRegularFile(const QString& path)
{
    std::error_code error;
    if (path.isEmpty() || !fs::is_regular_file(NativePath(path), error))
        return false;
    // Only whether the stream opened is returned; it closes when it leaves scope.
    std::ifstream file(NativePath(path), std::ios::binary);
    return file.is_open();
}

#endif
