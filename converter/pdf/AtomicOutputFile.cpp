#include "pdf/AtomicOutputFile.h"

#include "pdf/FileErrors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pdf {
namespace {

constexpr size_t kBufferSize = size_t(1) << 20;

std::string randomSuffix() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 engine{std::random_device{}() ^
                                               (uint64_t(::getpid()) << 32)};
    std::string s(6, 'x');
    for (char& c : s) c = kChars[engine() % (sizeof kChars - 1)];
    return s;
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
    std::filesystem::path parent = std::filesystem::path(finalPath_).parent_path();
    folder_ = parent.empty() ? std::string(".") : parent.string();
    // O_LARGEFILE: the 32-bit build writes PDFs over 2 GiB too.
    // Created with the usual 0666 & ~umask permissions so the finished PDF gets them too.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate =
            (std::filesystem::path(folder_) / (".psdconvert-" + randomSuffix() + ".tmp")).string();
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_LARGEFILE, 0666);
        if (fd_ >= 0) {
            tempPath_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST) {
            throw std::runtime_error("cannot write to folder " + folderForMessage(finalPath_) + ": " +
                                     describeFileError(errno));
        }
    }
    if (fd_ < 0) {
        throw std::runtime_error("cannot write to folder " + folderForMessage(finalPath_) +
                                 ": no free name for a temporary file");
    }
    buffer_.resize(kBufferSize);
}

AtomicOutputFile::~AtomicOutputFile() {
    if (!committed_) discard();
}

void AtomicOutputFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void AtomicOutputFile::failWrite(int error) {
    discard();
    tempPath_.clear();
    throw std::runtime_error("cannot write " + finalPath_ + ": " + describeFileError(error) +
                             (error == ENOSPC || error == EDQUOT
                                  ? "; free some space and convert again"
                                  : ""));
}

void AtomicOutputFile::write(const void* data, size_t size) {
    if (fd_ < 0) throw std::logic_error("AtomicOutputFile::write on a closed file");
    const auto* bytes = static_cast<const uint8_t*>(data);
    position_ += size;
    if (buffered_ + size <= buffer_.size()) {
        std::memcpy(buffer_.data() + buffered_, bytes, size);
        buffered_ += size;
        return;
    }
    flushBuffer();
    if (size >= buffer_.size()) {
        // Large pieces skip the copy.
        while (size > 0) {
            const ssize_t n = ::write(fd_, bytes, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                failWrite(errno);
            }
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return;
    }
    std::memcpy(buffer_.data(), bytes, size);
    buffered_ = size;
}

void AtomicOutputFile::flushBuffer() {
    const uint8_t* p = buffer_.data();
    size_t left = buffered_;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWrite(errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    buffered_ = 0;
}

void AtomicOutputFile::commit() {
    if (fd_ < 0 || committed_) throw std::logic_error("AtomicOutputFile::commit on a closed file");
    flushBuffer();
    // Data reaches the disk before the new name does, so a crash leaves either the older
    // file or the complete new one.
    if (::fsync(fd_) != 0 && errno != EINVAL) failWrite(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) failWrite(errno);
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw std::runtime_error("cannot replace " + finalPath_ + ": " + describeFileError(error));
    }
    committed_ = true;
    // The folder is not synced: a crash right after may lose the rename itself, which leaves
    // the older file (or none), never a partial one. Syncing it cost a batch of small documents
    // about a third of its time.
}

}  // namespace pdf
