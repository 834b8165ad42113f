#pragma once
// A file that appears at its final path only when complete: the bytes go to a temporary file
// in the same folder, which commit() syncs to disk and renames over the final path. Until then
// an older file at that path stays as it was; without commit() the temporary file is removed.
//
// What the final path may be is decided by resolveOutputTarget (OutputTarget.h): a symbolic
// link is written through to its target, a folder, device, FIFO or socket is refused, and "-"
// writes to standard output as the bytes come (no temporary file; a failure there leaves what
// was already written, so the reader must check the exit status).

#include "pdf/OutputTarget.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pdf {

class AtomicOutputFile {
public:
    // Throws std::runtime_error ("cannot write to folder /x: permission denied", "cannot write
    // /dev/null: it is a device, ...") when the output is refused or the temporary file cannot
    // be created.
    explicit AtomicOutputFile(std::string finalPath);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // Buffered; throws std::runtime_error when the disk is full or the write fails.
    void write(const void* data, size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    uint64_t position() const { return position_; }

    // Flushes, syncs and renames over the final path (an older read-only file is replaced).
    void commit();

    // The path as given, for messages.
    const std::string& finalPath() const { return finalPath_; }
    // The regular file that commit() replaces: the final path, or the target of a link there.
    const std::string& targetPath() const { return target_.file; }
    const std::string& temporaryPath() const { return tempPath_; }
    // A folder for further scratch files of this conversion: the target's folder, or the
    // system's temporary folder when writing to standard output.
    const std::string& scratchFolder() const { return folder_; }

private:
    void createTemporaryFile();
    void flushBuffer();
    void writeOut(const uint8_t* bytes, size_t size);
    [[noreturn]] void failWrite(int error);
    void discard() noexcept;

    std::string finalPath_;
    OutputTarget target_;
    std::string folder_;
    std::string tempPath_;
    int fd_ = -1;
    int interruptTicket_ = -1;
    bool committed_ = false;
    uint64_t position_ = 0;
    std::vector<uint8_t> buffer_;
    size_t buffered_ = 0;
};

}  // namespace pdf
