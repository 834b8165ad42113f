#include "common/Reader.h"

#include "common/FormatError.h"

#include <algorithm>
#include <cstring>

namespace common {

Reader::Reader(const ByteSource& source) : source_(&source), pos_(0), end_(source.size()) {}

Reader::Reader(const ByteSource& source, uint64_t begin, uint64_t end)
    : source_(&source), pos_(begin), end_(end) {
    if (begin > end || end > source.size()) throwTruncated(source.size());
}

void Reader::require(uint64_t count, const char* what) const {
    if (count <= end_ - pos_) return;
    if (end_ == source_->size()) throwTruncated(source_->size());
    // The region ends before the file does: a length inside the region is wrong.
    throw FormatError(std::string("damaged: ") + (what ? what : "a record") +
                      " runs past the end of its section at byte " + std::to_string(end_) +
                      " (the file is corrupt; use a backup copy or save it again from Photoshop)");
}

void Reader::fill(void* out, size_t count) {
    if (count == 0) return;
    if (count > buffer_.size()) {
        source_->readAt(pos_, out, count);
        pos_ += count;
        return;
    }
    if (pos_ < bufferStart_ || pos_ + count > bufferStart_ + bufferSize_) {
        bufferStart_ = pos_;
        bufferSize_ = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), end_ - pos_));
        source_->readAt(bufferStart_, buffer_.data(), bufferSize_);
    }
    std::memcpy(out, buffer_.data() + (pos_ - bufferStart_), count);
    pos_ += count;
}

uint8_t Reader::u8() {
    require(1);
    uint8_t v;
    fill(&v, 1);
    return v;
}

uint16_t Reader::u16() {
    require(2);
    uint8_t b[2];
    fill(b, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t Reader::u32() {
    require(4);
    uint8_t b[4];
    fill(b, 4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

uint64_t Reader::u64() {
    const uint64_t hi = u32();
    return hi << 32 | u32();
}

std::string Reader::tag4() {
    require(4);
    char b[4];
    fill(b, 4);
    return std::string(b, 4);
}

void Reader::read(void* out, size_t count) {
    require(count);
    fill(out, count);
}

void Reader::skip(uint64_t count) {
    require(count);
    pos_ += count;
}

void Reader::seek(uint64_t absolutePosition) {
    if (absolutePosition > end_) require(absolutePosition - pos_);
    pos_ = absolutePosition;
}

Reader Reader::take(uint64_t length, const char* what) {
    require(length, what);
    Reader sub(*source_, pos_, pos_ + length);
    pos_ += length;
    return sub;
}

}  // namespace common
