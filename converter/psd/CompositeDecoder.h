#pragma once
// Decodes the stored composite (the image data section at the end of the document) a band
// of rows at a time. Only the row table is held in memory; pixel rows are read on demand, so
// a caller can keep memory bounded and decode several bands or channels at once
// (decodeRows is const and the sources read at explicit offsets).

#include "common/ByteSource.h"
#include "psd/PsdHeader.h"

#include <cstdint>
#include <vector>

namespace psd {

class CompositeDecoder {
public:
    // `sectionStart` is the offset of the compression field that opens the section.
    CompositeDecoder(const common::ByteSource& source, uint64_t sectionStart, const Header& header);

    // Writes rows [firstRow, firstRow + rowCount) of `channel`, each header.rowBytes() long,
    // to `out`. Throws FormatError when the rows are damaged.
    void decodeRows(unsigned channel, uint32_t firstRow, uint32_t rowCount, uint8_t* out) const;

    bool isRle() const { return rle_; }

private:
    const common::ByteSource& source_;
    Header header_;
    bool rle_ = false;
    uint64_t dataStart_ = 0;
    // RLE: file offset of every compressed row, channel by channel, plus the end offset.
    std::vector<uint64_t> rowOffsets_;
};

}  // namespace psd
