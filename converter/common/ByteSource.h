#pragma once
// Random access to the bytes of a document, from a file or from memory. Every read names
// its offset, so callers never depend on a shared file position (bands of the composite may
// later be read from several threads).

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace common {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly `count` bytes at `offset`; throws FormatError when they are not all there.
    virtual void readAt(uint64_t offset, void* out, size_t count) const = 0;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    void readAt(uint64_t offset, void* out, size_t count) const override;

private:
    const uint8_t* data_;
    size_t size_;
};

class FileSource final : public ByteSource {
public:
    // Throws FormatError with a user-readable message when the file cannot be opened.
    explicit FileSource(const std::string& path);
    uint64_t size() const override { return size_; }
    void readAt(uint64_t offset, void* out, size_t count) const override;

private:
    mutable std::ifstream file_;
    mutable std::mutex mutex_;
    uint64_t size_ = 0;
};

// The message used whenever a read runs past the end of the file.
[[noreturn]] void throwTruncated(uint64_t fileSize);

}  // namespace common
