#include "pdf/SpillBuffer.h"

#include "pdf/AtomicOutputFile.h"
#include "pdf/FileErrors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace pdf {
namespace {

// O_LARGEFILE and pread64: the 32-bit build must handle files over 2 GiB as well.
int openUnnamedFile(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_LARGEFILE, 0600);
    if (fd >= 0) return fd;
    // Some file systems lack O_TMPFILE: create a named file and remove its name at once.
    std::string pattern = folder + "/.psdconvert-XXXXXX.tmp";
    fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC | O_LARGEFILE);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

void writeAll(int fd, const uint8_t* data, size_t size, const std::string& folder) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("cannot write a temporary file in folder " +
                                     absoluteFolder(folder) + ": " +
                                     describeFileError(errno));
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

SpillBuffer::SpillBuffer(std::string folder, size_t memoryLimit)
    : folder_(folder.empty() ? std::string(".") : std::move(folder)), memoryLimit_(memoryLimit) {}

SpillBuffer::~SpillBuffer() {
    if (fd_ >= 0) ::close(fd_);
}

void SpillBuffer::spill() {
    fd_ = openUnnamedFile(folder_);
    if (fd_ < 0) {
        throw std::runtime_error("cannot write to folder " + absoluteFolder(folder_) +
                                 ": " + describeFileError(errno));
    }
    writeAll(fd_, memory_.data(), memory_.size(), folder_);
    std::vector<uint8_t>().swap(memory_);
}

void SpillBuffer::append(const uint8_t* data, size_t size) {
    if (fd_ < 0 && memory_.size() + size > memoryLimit_) spill();
    if (fd_ >= 0) {
        writeAll(fd_, data, size, folder_);
    } else {
        memory_.insert(memory_.end(), data, data + size);
    }
    size_ += size;
}

void SpillBuffer::copyTo(AtomicOutputFile& out) {
    if (fd_ < 0) {
        out.write(memory_.data(), memory_.size());
        return;
    }
    std::vector<uint8_t> chunk(size_t(1) << 20);
    uint64_t offset = 0;
    while (offset < size_) {
        const ssize_t n = ::pread64(fd_, chunk.data(), chunk.size(), static_cast<off64_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            throw std::runtime_error("cannot read back a temporary file in folder " +
                                     absoluteFolder(folder_) + ": " +
                                     describeFileError(n < 0 ? errno : EIO));
        }
        out.write(chunk.data(), static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
}

}  // namespace pdf
