#pragma once
// Pixel data of one layer channel: raw, RLE, ZIP or ZIP with prediction.

#include "common/Reader.h"

#include <cstdint>
#include <vector>

namespace psd {

struct ChannelGeometry {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t depth = 8;
    bool isPsb = false;
};

// Decodes the channel data `data` (starting at its compression field) into
// width * height * depth / 8 bytes, rows top to bottom, 16- and 32-bit samples big-endian.
// Throws FormatError when the data is damaged.
std::vector<uint8_t> decodeLayerChannel(common::Reader data, const ChannelGeometry& g);

}  // namespace psd
