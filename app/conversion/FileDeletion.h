#pragma once
// Deleting the files the batch run leaves behind (the provisioned converter).

#include <QString>

class FileOperations;
class Platform;

// Deletes a file (never a folder) after letting pending window events run. Tries harder through
// ForceDeleteFile when a plain delete fails; swallows every failure and shows nothing.
void DeleteFileQuiet(Platform& platform, const QString& path, FileOperations& files);
// The same without letting events run first.
void RemoveFileQuietly(const QString& path, FileOperations& files);

// Makes the file writable and deletes it, so that a read-only file goes too where the system
// refuses to delete one. Throws AppError naming the file when it is missing, is a folder, or
// cannot be deleted.
void ForceDeleteFile(const QString& path, FileOperations& files);
