#include "common/ByteSource.h"

#include "common/FormatError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace common {

void throwTruncated(uint64_t fileSize) {
    throw FormatError("truncated at byte " + std::to_string(fileSize) +
                      " (the file ends early: it was not copied or saved completely; copy or save it again)");
}

void MemorySource::readAt(uint64_t offset, void* out, size_t count) const {
    if (offset > size_ || count > size_ - offset) throwTruncated(size_);
    if (count) std::memcpy(out, data_ + offset, count);
}

FileSource::FileSource(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw FormatError("is a folder, not a document");
    file_.open(path, std::ios::binary);
    if (!file_) {
        const int err = errno;
        throw FormatError(std::string("cannot open the file (") +
                          (err ? std::strerror(err) : "unknown error") + ")");
    }
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    if (!file_ || end < 0) throw FormatError("cannot read the file (it may be a folder or a device)");
    size_ = static_cast<uint64_t>(end);
}

void FileSource::readAt(uint64_t offset, void* out, size_t count) const {
    if (offset > size_ || count > size_ - offset) throwTruncated(size_);
    if (count == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    if (static_cast<size_t>(file_.gcount()) != count)
        throw FormatError("a read error occurred at byte " + std::to_string(offset) +
                          " (the disk or network share may have failed; try again)");
}

}  // namespace common
