#pragma once
// The file-system reads of the folder scan, kept thin and fast: one pass over a folder's
// entries, the identity of a folder (so that a folder met again through a link is recognised),
// and the existence test of a file. Folder failures are thrown as AppError with the number the
// scan sorts them by: 70 the folder may not be read, 76 it is gone (or no longer a folder),
// 75 anything else.
//
// The scan reads through the FolderReader interface, so that a test can make a folder fail the
// way a damaged disk or a folder of another account would (root reads every folder).

#include <QHashFunctions>
#include <QString>
#include <functional>

struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

inline size_t qHash(const FolderIdentity& id, size_t seed = 0)
{
    return qHashMulti(seed, id.device, id.inode);
}

class FolderReader {
public:
    virtual ~FolderReader() = default;

    // The identity of an existing folder, links followed.
    virtual FolderIdentity identify(const QString& folder) = 0;

    // Calls `visit` with the name and identity of every sub-folder of `folder`, links to folders
    // included, in the file system's order. Sub-folders visited before a failure stay visited.
    virtual void forEachSubFolder(const QString& folder,
                                  const std::function<void(const QString& name, const FolderIdentity& id)>& visit) = 0;

    // Calls `visit` with every entry name of `folder` except "." and "..", in the file system's
    // order.
    virtual void forEachEntryName(const QString& folder, const std::function<void(const QString& name)>& visit) = 0;

    // True when `path` is a regular file (links followed) that opens read-only. Never throws and
    // never blocks: a pipe or device is not opened at all.
    virtual bool opensAsRegularFile(const QString& path) = 0;
};

// The real file system.
class DiskFolderReader final : public FolderReader {
public:
    FolderIdentity identify(const QString& folder) override;
    void forEachSubFolder(const QString& folder,
                          const std::function<void(const QString& name, const FolderIdentity& id)>& visit) override;
    void forEachEntryName(const QString& folder, const std::function<void(const QString& name)>& visit) override;
    bool opensAsRegularFile(const QString& path) override;
};

// Throws the AppError a folder read fails with for the system error `code` (EACCES, ENOENT, EIO...).
[[noreturn]] void ThrowFolderReadError(int code, const QString& folder);

// The longest name and path the file system takes (NAME_MAX, PATH_MAX; MAX_PATH on Windows).
int MaxNameLength();
int MaxPathLength();

// The length of `path` as the file system counts it (bytes of its encoded form).
int EncodedLength(const QString& path);
