#pragma once
// The file-system operations that deleting and provisioning change files with, behind an
// interface so that a test can make the system refuse what this machine (run as root, or on a
// system that lets a read-only file be removed) would allow. Also the bridges between Qt paths
// and std::filesystem, and between system error codes and the numbers the program's error
// handlers know (53 file not found, 70 permission denied, 76 path not found, 75 any other file
// access failure).

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <system_error>

class FileOperations {
public:
    virtual ~FileOperations() = default;
    // Removes one file or symbolic link, never a folder. Returns the system's error, empty on
    // success.
    virtual std::error_code removeEntry(const QString& path) = 0;
    // Adds the owner's write right to a file (links followed). Returns the system's error.
    virtual std::error_code addOwnerWrite(const QString& path) = 0;
    // Creates `path`, which must not exist yet (a link there is not followed), with rights for
    // its owner only (0700), and writes all of `bytes` into it. Returns the system's error; a
    // file left behind half-written is the caller's to remove.
    virtual std::error_code createFile(const QString& path, const QByteArray& bytes) = 0;
};

// The real file system.
class DiskFileOperations final : public FileOperations {
public:
    std::error_code removeEntry(const QString& path) override;
    std::error_code addOwnerWrite(const QString& path) override;
    std::error_code createFile(const QString& path, const QByteArray& bytes) override;
};

// The path in the form the file system expects (local 8-bit encoding on POSIX, UTF-16 on Windows).
std::filesystem::path ToFileSystemPath(const QString& path);

// The program's error number for a failed file operation on `path`. A missing entry is told apart
// from a missing folder on the way to it (53 against 76).
int ErrorNumberForFileFailure(const std::error_code& error, const QString& path);

// The system's own words for `error`, as a user can read them.
QString DescribeSystemError(const std::error_code& error);
