#pragma once
// A cursor over one region [begin, end) of a ByteSource. Every read and skip is checked
// against the region first, so a length field in the document can never send the reader
// outside the part of the file it belongs to. Values are big-endian, as in Photoshop files.

#include "common/ByteSource.h"

#include <array>
#include <cstdint>
#include <string>

namespace common {

class Reader {
public:
    // The whole source.
    explicit Reader(const ByteSource& source);
    // A region of the source; throws FormatError (truncated) when it extends past the file.
    Reader(const ByteSource& source, uint64_t begin, uint64_t end);

    uint64_t position() const { return pos_; }
    uint64_t end() const { return end_; }
    uint64_t remaining() const { return end_ - pos_; }
    const ByteSource& source() const { return *source_; }

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // A 4-byte tag such as "8BIM".
    std::string tag4();
    void read(void* out, size_t count);
    void skip(uint64_t count);
    void seek(uint64_t absolutePosition);

    // Takes the next `length` bytes as a region of their own and moves past them. `what`
    // names the part of the document in the error message.
    Reader take(uint64_t length, const char* what);

private:
    void require(uint64_t count, const char* what = nullptr) const;
    void fill(void* out, size_t count);

    const ByteSource* source_;
    uint64_t pos_;
    uint64_t end_;
    // A small read-ahead window: parsing reads many 2- and 4-byte fields.
    std::array<uint8_t, 4096> buffer_{};
    uint64_t bufferStart_ = 0;
    size_t bufferSize_ = 0;
};

}  // namespace common
