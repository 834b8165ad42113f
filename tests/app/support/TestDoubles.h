#pragma once
// Stand-ins for the program's collaborators, handed to it through AppContext::Options or the
// objects' constructors.

#include "conversion/FileOperations.h"
#include "conversion/Provisioning.h"
#include "input/FolderReader.h"

#include <QByteArray>
#include <QSet>
#include <cerrno>
#include <functional>
#include <optional>

// The embedded converter builds, or, once `standIn` is set, those bytes for every build: a slow
// or failing converter that the run still provisions and waits on as a real process.
class StandInConverters final : public ConverterSource {
public:
    std::optional<QByteArray> standIn;
    QByteArray load(int id) override { return standIn ? *standIn : embedded_.load(id); }

private:
    EmbeddedConverters embedded_;
};

// The real disk, except that `fault` may make a folder fail: called with the folder's path
// before the folder is identified, opened or listed, it returns an errno value (EACCES, ENOENT,
// EIO, ...) to fail with, or 0 to read the folder normally. Root reads every folder, so tests
// make one unreadable this way.
class FaultyFolderReader final : public FolderReader {
public:
    std::function<int(const QString& folder)> fault;

    FolderIdentity identify(const QString& folder) override;
    void forEachSubFolder(const QString& folder,
                          const std::function<void(const QString& name, const FolderIdentity& id)>& visit) override;
    void forEachEntryName(const QString& folder, const std::function<void(const QString& name)>& visit) override;
    bool opensAsRegularFile(const QString& path) override { return disk_.opensAsRegularFile(path); }

private:
    void check(const QString& folder);
    DiskFolderReader disk_;
};

// The real disk with the rule of a system where a read-only file may not be deleted (Windows):
// removing a file without the owner's write right fails with "permission denied". Root may
// delete anything here, so this is how a test sees that the program makes such a file writable
// before it deletes it. Every call is counted.
class ReadOnlyGuardingFiles final : public FileOperations {
public:
    std::error_code removeEntry(const QString& path) override;
    std::error_code addOwnerWrite(const QString& path) override;
    std::error_code createFile(const QString& path, const QByteArray& bytes) override
    {
        return disk_.createFile(path, bytes);
    }
    int removals = 0;
    int writeGrants = 0;

private:
    DiskFileOperations disk_;
};

// The real disk, except that writing a new file fails with `error` (ENOSPC: the disk is full)
// after `writtenBefore` bytes reached it, as a full temporary folder fails: the file is there,
// cut short. Every attempt is counted.
class FailingFileWriter final : public FileOperations {
public:
    int error = ENOSPC;
    qsizetype writtenBefore = 100;
    int attempts = 0;

    std::error_code removeEntry(const QString& path) override { return disk_.removeEntry(path); }
    std::error_code addOwnerWrite(const QString& path) override { return disk_.addOwnerWrite(path); }
    std::error_code createFile(const QString& path, const QByteArray& bytes) override;

private:
    DiskFileOperations disk_;
};
