#include "psd/LayerSection.h"

#include "common/FormatError.h"
#include "psd/LayerChannel.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace psd {

using common::FormatError;
using common::Reader;

namespace {

[[noreturn]] void damaged(const std::string& what) {
    throw FormatError("damaged layer data: " + what + " (the file is corrupt; "
        "use a backup copy or save it again from Photoshop)");
}

struct Rect {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
};

Rect readRect(Reader& r) {
    Rect rc;
    rc.top = r.i32();
    rc.left = r.i32();
    rc.bottom = r.i32();
    rc.right = r.i32();
    return rc;
}

ChannelGeometry geometryOf(const Rect& rc, const Header& h) {
    const int64_t width = int64_t(rc.right) - rc.left;
    const int64_t height = int64_t(rc.bottom) - rc.top;
    const int64_t limit = h.isPsb ? 300000 : 30000;
    if (width < 0 || height < 0 || width > limit || height > limit)
        damaged("a layer measures " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    ChannelGeometry g;
    g.width = uint32_t(width);
    g.height = uint32_t(height);
    g.depth = h.depth;
    g.isPsb = h.isPsb;
    return g;
}

struct ChannelInfo {
    int16_t id = 0;
    uint64_t length = 0;
};

struct LayerRecord {
    Rect bounds;
    Rect mask;
    Rect realMask;
    std::vector<ChannelInfo> channels;
};

void readMaskData(Reader extra, LayerRecord& layer) {
    const uint32_t length = extra.u32();
    Reader mask = extra.take(length, "a layer mask record");
    if (length >= 16) layer.mask = readRect(mask);
    // The rectangle of the "real" user mask closes a long record.
    if (length >= 36) {
        mask.seek(mask.end() - 16);
        layer.realMask = readRect(mask);
    }
}

LayerRecord readLayerRecord(Reader& in, const Header& h) {
    LayerRecord layer;
    layer.bounds = readRect(in);
    const uint16_t channelCount = in.u16();
    if (channelCount > 56) damaged("a layer has " + std::to_string(channelCount) + " channels");
    layer.channels.resize(channelCount);
    for (auto& c : layer.channels) {
        c.id = in.i16();
        c.length = h.isPsb ? in.u64() : in.u32();
    }
    const std::string signature = in.tag4();
    if (signature != "8BIM" && signature != "8B64") damaged("a layer record has no blend mode signature");
    in.skip(4 + 4);  // blend mode key; opacity, clipping, flags, filler
    const uint32_t extraLength = in.u32();
    Reader extra = in.take(extraLength, "a layer record");
    readMaskData(extra, layer);
    const uint32_t rangesLength = extra.u32();
    extra.skip(rangesLength);
    // The rest (name and tagged blocks) describes how the layer is painted; not needed here.
    return layer;
}

void readChannelData(Reader& in, const LayerRecord& layer, const Header& h, LayerPixels pixels) {
    for (const ChannelInfo& c : layer.channels) {
        Reader data = in.take(c.length, "layer pixel data");
        const Rect& rc = c.id == -2 ? layer.mask : c.id == -3 ? layer.realMask : layer.bounds;
        const ChannelGeometry g = geometryOf(rc, h);
        if (pixels == LayerPixels::Decode) {
            decodeLayerChannel(data, g);
        } else if (c.length >= 2) {
            const uint16_t compression = data.u16();
            if (compression > 3) damaged("unknown compression " + std::to_string(compression));
            const uint64_t size = (uint64_t(g.width) * g.depth + 7) / 8 * g.height;
            if (compression == 0 && size > data.remaining()) damaged("a raw channel is shorter than its layer");
        } else if (c.length == 1) {
            damaged("a channel has no compression field");
        }
    }
}

// Layer info: count, records, then every layer's channel data. The first non-empty layer
// info found sets the summary's count.
void readLayerInfo(Reader in, const Header& h, LayerPixels pixels, LayerSummary& summary) {
    if (in.remaining() == 0) return;
    const int count = in.i16();
    if (summary.layerCount == 0) summary.layerCount = count;
    if (count < 0) summary.mergedTransparency = true;
    const int layers = std::abs(count);
    std::vector<LayerRecord> records;
    records.reserve(std::min<uint64_t>(layers, in.remaining() / 18));
    for (int i = 0; i < layers; ++i) records.push_back(readLayerRecord(in, h));
    for (const LayerRecord& layer : records) readChannelData(in, layer, h, pixels);
}

bool hasLongLength(const std::string& key) {
    static const char* const keys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                       "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

// Tagged blocks at the end of the section. Writers differ in how they pad them, so the
// reader looks for the next signature within a few bytes.
void readGlobalBlocks(Reader& in, const Header& h, LayerPixels pixels, LayerSummary& summary) {
    while (in.remaining() >= 12) {
        std::string signature = in.tag4();
        int slack = 0;
        while (signature != "8BIM" && signature != "8B64" && slack < 3 && in.remaining() > 0) {
            signature = signature.substr(1) + char(in.u8());
            ++slack;
        }
        if (signature != "8BIM" && signature != "8B64") return;  // trailing padding
        const std::string key = in.tag4();
        const uint64_t length = h.isPsb && hasLongLength(key) ? in.u64() : in.u32();
        Reader block = in.take(length, "a tagged block");
        if (key == "Mtrn" || key == "Mt16" || key == "Mt32") summary.mergedTransparency = true;
        if (key == "Lr16" || key == "Lr32" || key == "Layr") {
            readLayerInfo(block, h, pixels, summary);
        }
    }
}

}  // namespace

void readLayerSection(Reader section, const Header& h, LayerPixels pixels, LayerSummary& summary) {
    if (section.remaining() == 0) return;
    const uint64_t infoLength = h.isPsb ? section.u64() : section.u32();
    readLayerInfo(section.take(infoLength, "the layer info"), h, pixels, summary);
    if (section.remaining() < 4) return;
    const uint32_t maskLength = section.u32();
    section.skip(maskLength);  // global layer mask: display options only
    readGlobalBlocks(section, h, pixels, summary);
}

}  // namespace psd
