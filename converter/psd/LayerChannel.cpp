#include "psd/LayerChannel.h"

#include "common/FormatError.h"
#include "deflate/Deflate.h"
#include "psd/PackBits.h"

#include <cstdint>
#include <string>

namespace psd {

using common::FormatError;

namespace {

[[noreturn]] void damaged(const std::string& what) {
    throw FormatError("damaged layer data: " + what + " (the file is corrupt; "
        "use a backup copy or save it again from Photoshop)");
}

// Undoes the per-row prediction Photoshop applies before ZIP compression: 8- and 16-bit
// samples are stored as differences to their left neighbour; 32-bit rows are first split
// into four byte planes (all high bytes, then the next, ...) and then byte-differenced.
void undoPrediction(std::vector<uint8_t>& buf, const ChannelGeometry& g, uint64_t rowBytes) {
    std::vector<uint8_t> row(g.depth == 32 ? rowBytes : 0);
    for (uint32_t y = 0; y < g.height; ++y) {
        uint8_t* p = buf.data() + y * rowBytes;
        if (g.depth == 8) {
            for (uint64_t x = 1; x < rowBytes; ++x) p[x] = uint8_t(p[x] + p[x - 1]);
        } else if (g.depth == 16) {
            uint16_t prev = 0;
            for (uint64_t x = 0; x + 1 < rowBytes; x += 2) {
                prev = uint16_t(prev + (p[x] << 8 | p[x + 1]));
                p[x] = uint8_t(prev >> 8);
                p[x + 1] = uint8_t(prev);
            }
        } else {
            for (uint64_t x = 1; x < rowBytes; ++x) p[x] = uint8_t(p[x] + p[x - 1]);
            for (uint32_t x = 0; x < g.width; ++x)
                for (int b = 0; b < 4; ++b) row[x * 4 + b] = p[b * uint64_t(g.width) + x];
            std::copy(row.begin(), row.end(), p);
        }
    }
}

}  // namespace

std::vector<uint8_t> decodeLayerChannel(common::Reader data, const ChannelGeometry& g) {
    if (data.remaining() < 2) damaged("a channel has no compression field");
    const uint16_t compression = data.u16();
    const uint64_t rowBytes = (uint64_t(g.width) * g.depth + 7) / 8;
    const uint64_t size = rowBytes * g.height;
    if (compression > 3) damaged("unknown compression " + std::to_string(compression));
    if (size == 0) return {};  // an empty layer stores only the compression field
    if (size > SIZE_MAX / 2) damaged("a layer is too large to decode on this computer");
    if (compression == 0 && data.remaining() < size) damaged("a raw channel is shorter than its layer");
    if (compression == 1) {
        const unsigned countSize = g.isPsb ? 4 : 2;
        if (data.remaining() < uint64_t(g.height) * countSize) damaged("an RLE row table is cut short");
        // Without this, a tiny file could ask for an enormous buffer.
        if (size > (data.remaining() + 1) * 128) damaged("a channel is far larger than its data");
    }
    // ZIP cannot expand more than about 1032 to 1.
    if (compression >= 2 && size / 1032 > data.remaining() + 64) damaged("a channel is far larger than its data");

    std::vector<uint8_t> out(size);
    if (compression == 0) {
        data.read(out.data(), size);
    } else if (compression == 1) {
        const unsigned countSize = g.isPsb ? 4 : 2;
        std::vector<uint64_t> lengths(g.height);
        for (auto& l : lengths) l = countSize == 2 ? data.u16() : data.u32();
        std::vector<uint8_t> packed;
        for (uint32_t y = 0; y < g.height; ++y) {
            if (lengths[y] > data.remaining()) damaged("an RLE row runs past its channel");
            packed.resize(lengths[y]);
            data.read(packed.data(), packed.size());
            if (!unpackBits(packed.data(), packed.size(), out.data() + y * rowBytes, rowBytes))
                damaged("an RLE row does not decode to one row");
        }
    } else {
        if (data.remaining() > SIZE_MAX) damaged("a compressed channel is too large");
        std::vector<uint8_t> packed(data.remaining());
        data.read(packed.data(), packed.size());
        if (!deflate::zlibDecompress(packed.data(), packed.size(), out.data(), out.size()))
            damaged("a ZIP-compressed channel does not inflate to its layer's size");
        if (compression == 3) {
            if (g.depth == 1) damaged("prediction on 1-bit data");
            undoPrediction(out, g, rowBytes);
        }
    }
    return out;
}

}  // namespace psd
