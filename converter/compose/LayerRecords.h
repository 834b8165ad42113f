#pragma once
// Every layer record of a document with what painting it needs: bounds, channels (as file
// regions, decoded only when painted), blend mode, opacity, clipping, flags, mask, blend
// ranges, name and the tagged blocks. Records come bottom layer first, as stored.

#include "common/ByteSource.h"
#include "psd/PsdHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace compose {

struct Rect {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    int64_t width() const { return int64_t(right) - left; }
    int64_t height() const { return int64_t(bottom) - top; }
    bool empty() const { return width() <= 0 || height() <= 0; }
};

struct ChannelRegion {
    int16_t id = 0;  // 0.. colour, -1 transparency, -2 layer (or vector) mask, -3 user mask
    uint64_t offset = 0;
    uint64_t length = 0;
};

// One mask as the record describes it; the pixels are in channel -2 or -3.
struct MaskRecord {
    bool present = false;
    Rect rect;
    uint8_t defaultColor = 0;  // the mask's value outside its rectangle
    uint8_t flags = 0;
    double density = 1.0;  // 0..1: how much of the mask's hiding applies
    double feather = 0.0;  // pixels; Photoshop blurs the mask by this much when it paints

    bool disabled() const { return flags & 0x02; }
};

struct TaggedBlock {
    std::string key;
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct LayerRecord {
    Rect bounds;
    std::vector<ChannelRegion> channels;
    std::string blendKey;
    uint8_t opacity = 255;
    bool clipped = false;
    uint8_t flags = 0;
    MaskRecord mask;      // channel -2
    MaskRecord userMask;  // channel -3, present when the layer has both a vector and a pixel mask
    std::vector<uint8_t> blendRanges;
    std::string name;  // UTF-8; the Unicode name when the record has one
    std::vector<TaggedBlock> blocks;

    bool hidden() const { return flags & 0x02; }
    const TaggedBlock* block(const char* key) const;
    const ChannelRegion* channel(int16_t id) const;
};

struct LayerList {
    std::vector<LayerRecord> records;  // bottom first
};

// Reads every layer record of the document, including those kept in the Lr16/Lr32 blocks of
// 16- and 32-bit documents. Throws common::FormatError when the section is damaged.
LayerList readLayerRecords(const common::ByteSource& source);

// The bytes of a region of the file (a tagged block, a channel).
std::vector<uint8_t> readBytes(const common::ByteSource& source, uint64_t offset, uint64_t length);

}  // namespace compose
