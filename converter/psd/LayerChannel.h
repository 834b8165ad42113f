#pragma once
// Pixel data of one layer channel (raw, RLE, ZIP or ZIP with prediction), decoded a band of
// rows at a time, so that memory follows the band and not the layer.

#include "common/ByteSource.h"
#include "common/Reader.h"
#include "psd/LayerRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace deflate {
class ZlibInflater;
}

namespace psd {

struct ChannelGeometry {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t depth = 8;
    bool isPsb = false;

    uint64_t rowBytes() const { return (uint64_t(width) * depth + 7) / 8; }
};

// Rows of one channel, top to bottom, 16- and 32-bit samples big-endian. Reading rows in
// order costs only those rows; reading rows above the last ones read starts the channel over.
// Throws FormatError, naming the damage, when the data cannot give the rows asked for.
class ChannelRows {
public:
    // `region` is the channel's data, starting at its compression field; `source` must
    // outlive this object.
    ChannelRows(const common::ByteSource& source, const ChannelRegion& region, const ChannelGeometry& g);
    ~ChannelRows();
    ChannelRows(ChannelRows&&) noexcept;
    ChannelRows& operator=(ChannelRows&&) noexcept;

    const ChannelGeometry& geometry() const { return g_; }
    // Writes rows [first, first + count) to `out`, rowBytes() each.
    void read(uint32_t first, uint32_t count, uint8_t* out);

    // Memory a channel of this compression and size holds between reads (an inflater's state;
    // with a backend that cannot inflate in pieces, the whole channel).
    static uint64_t workingBytes(uint16_t compression, const ChannelGeometry& g);

private:
    void restart();
    void readRle(uint32_t first, uint32_t count, uint8_t* out);
    void readZip(uint32_t first, uint32_t count, uint8_t* out);

    const common::ByteSource* source_;
    ChannelRegion region_;
    ChannelGeometry g_;
    uint16_t compression_ = 0;
    uint64_t dataStart_ = 0;  // after the compression field (RLE: after the row table)
    uint32_t nextRow_ = 0;    // the first row not read yet
    uint64_t nextOffset_ = 0;  // RLE: where that row's packed bytes begin
    std::unique_ptr<deflate::ZlibInflater> inflater_;
};

// The whole channel at once (for checks of every channel, not for painting).
std::vector<uint8_t> decodeLayerChannel(common::Reader data, const ChannelGeometry& g);

}  // namespace psd
