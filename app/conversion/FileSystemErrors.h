#pragma once
// Bridges between Qt paths and std::filesystem, and between system error codes and the numbers
// the program's error handlers know (53 file not found, 70 permission denied, 76 path not found,
// 75 any other file access failure).

#include <QString>
#include <filesystem>
#include <system_error>

// The path in the form the file system expects (local 8-bit encoding on POSIX, UTF-16 on Windows).
std::filesystem::path ToFileSystemPath(const QString& path);

// The program's error number for a failed file operation on `path`. A missing entry is told apart
// from a missing folder on the way to it (53 against 76).
int ErrorNumberForFileFailure(const std::error_code& error, const QString& path);

// Removes one file or symbolic link, never a folder (unlike std::filesystem::remove, which also
// takes away an empty folder). Returns the system's error, empty on success.
std::error_code RemoveFileEntry(const QString& path);

// The system's own words for `error`, as a user can read them.
QString DescribeSystemError(const std::error_code& error);
