#pragma once
// A file that appears at its final path only when complete: the bytes go to a temporary file
// in the same folder, which commit() syncs to disk and renames over the final path. Until then
// an older file at that path stays as it was; without commit() the temporary file is removed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pdf {

class AtomicOutputFile {
public:
    // Throws std::runtime_error ("cannot write to folder /x: permission denied") when the
    // temporary file cannot be created.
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

    const std::string& finalPath() const { return finalPath_; }
    const std::string& temporaryPath() const { return tempPath_; }

private:
    void flushBuffer();
    [[noreturn]] void failWrite(int error);
    void discard() noexcept;

    std::string finalPath_;
    std::string folder_;
    std::string tempPath_;
    int fd_ = -1;
    bool committed_ = false;
    uint64_t position_ = 0;
    std::vector<uint8_t> buffer_;
    size_t buffered_ = 0;
};

}  // namespace pdf
