#pragma once
// One layer record as stored, with everything painting it needs: bounds, channels (as regions
// of the file, decoded only when painted), blend mode, opacity, clipping, flags, masks, blend
// ranges, name and the tagged blocks. Every rectangle and region here has been checked
// against the file by the reader.

#include <cstdint>
#include <string>
#include <vector>

namespace psd {

struct Rect {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    int64_t width() const { return int64_t(right) - left; }
    int64_t height() const { return int64_t(bottom) - top; }
    bool empty() const { return width() <= 0 || height() <= 0; }
};

struct ChannelRegion {
    int16_t id = 0;  // 0.. colour, -1 transparency, -2 layer (or vector) mask, -3 user mask
    uint64_t offset = 0;  // of the compression field that opens the channel's data
    uint64_t length = 0;
};

// One mask as the record describes it; its pixels are in channel -2 or -3.
struct MaskRecord {
    bool present = false;
    Rect rect;
    uint8_t defaultColor = 0;  // the mask's value outside its rectangle
    uint8_t flags = 0;
    double density = 1.0;  // 0..1: how much of the mask's hiding applies
    double feather = 0.0;  // pixels; Photoshop blurs the mask by this much when it paints

    bool disabled() const { return flags & 0x02; }
    bool renderedFromVector() const { return flags & 0x08; }
};

struct TaggedBlock {
    std::string key;
    uint64_t offset = 0;  // of the block's data, after its length field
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
    // The rectangle the pixels of channel `id` cover.
    const Rect& channelRect(int16_t id) const;
};

}  // namespace psd
