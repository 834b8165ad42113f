#pragma once
// Bytes kept in memory up to a limit, then in an unnamed temporary file. The compressed alpha
// channel waits here while the colour image streams to the output: usually it is small, but a
// detailed mask of a huge document must not exhaust memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pdf {

class AtomicOutputFile;

class SpillBuffer {
public:
    // The temporary file, when needed, goes into `folder` (the output's folder: the user chose
    // that disk for the result, and the file vanishes by itself if the program dies).
    SpillBuffer(std::string folder, size_t memoryLimit);
    ~SpillBuffer();
    SpillBuffer(const SpillBuffer&) = delete;
    SpillBuffer& operator=(const SpillBuffer&) = delete;

    void append(const uint8_t* data, size_t size);
    uint64_t size() const { return size_; }
    bool spilled() const { return fd_ >= 0; }
    void copyTo(AtomicOutputFile& out);

private:
    void spill();

    std::string folder_;
    size_t memoryLimit_;
    std::vector<uint8_t> memory_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace pdf
