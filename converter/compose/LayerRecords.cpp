#include "compose/LayerRecords.h"

#include "common/FormatError.h"
#include "common/Reader.h"

#include <cstdlib>
#include <cstring>

namespace compose {

using common::FormatError;
using common::Reader;

const TaggedBlock* LayerRecord::block(const char* key) const {
    for (const TaggedBlock& b : blocks)
        if (b.key == key) return &b;
    return nullptr;
}

const ChannelRegion* LayerRecord::channel(int16_t id) const {
    for (const ChannelRegion& c : channels)
        if (c.id == id) return &c;
    return nullptr;
}

std::vector<uint8_t> readBytes(const common::ByteSource& source, uint64_t offset, uint64_t length) {
    if (length > source.size()) throw FormatError("damaged layer data: a block is longer than the file");
    std::vector<uint8_t> out(length);
    if (length) source.readAt(offset, out.data(), length);
    return out;
}

namespace {

[[noreturn]] void damaged(const std::string& what) {
    throw FormatError("damaged layer data: " + what + " (the file is corrupt)");
}

Rect readRect(Reader& r) {
    Rect rc;
    rc.top = r.i32();
    rc.left = r.i32();
    rc.bottom = r.i32();
    rc.right = r.i32();
    return rc;
}

double readDouble(Reader& r) {
    const uint64_t bits = r.u64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Latin-1 (as good a guess as any for the legacy Pascal name) to UTF-8.
std::string latin1ToUtf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xc0 | c >> 6);
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | cp >> 6);
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3f));
        out += char(0x80 | (cp >> 6 & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

// A Unicode string as Photoshop stores it: a count of UTF-16 code units, then the units.
std::string readUnicodeName(Reader r) {
    if (r.remaining() < 4) return {};
    const uint32_t count = r.u32();
    std::string out;
    for (uint32_t i = 0; i < count && r.remaining() >= 2; ++i) {
        uint32_t u = r.u16();
        if (u >= 0xd800 && u < 0xdc00 && r.remaining() >= 2) {
            const uint32_t low = r.u16();
            u = 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
            ++i;
        }
        if (u == 0) break;
        if (u >= 0xd800 && u < 0xe000) u = 0xfffd;  // a lone surrogate: damaged, shown as a replacement
        appendUtf8(out, u);
    }
    return out;
}

// The mask record: the first mask, optional density and feather, then (in a long record)
// the user mask that goes with a vector mask.
void readMaskRecord(Reader& extra, LayerRecord& layer) {
    const uint32_t length = extra.u32();
    if (length == 0) return;
    Reader m = extra.take(length, "a layer mask record");
    if (length < 18) return;
    layer.mask.present = true;
    layer.mask.rect = readRect(m);
    layer.mask.defaultColor = m.u8();
    layer.mask.flags = m.u8();
    // A record of 20 bytes ends in padding, unless the flags announce mask parameters.
    if (length == 20 && !(layer.mask.flags & 0x10)) return;
    if (layer.mask.flags & 0x10) {
        const uint8_t params = m.u8();
        MaskRecord& target = layer.mask;
        if (params & 0x01) target.density = m.u8() / 255.0;
        if (params & 0x02) target.feather = readDouble(m);
        // Vector mask density and feather: the vector mask's raster already carries its shape.
        if (params & 0x04) m.u8();
        if (params & 0x08) readDouble(m);
    }
    if (m.remaining() >= 18) {
        layer.userMask.present = true;
        layer.userMask.flags = m.u8();
        layer.userMask.defaultColor = m.u8();
        layer.userMask.rect = readRect(m);
    }
}

bool hasLongLength(const std::string& key) {
    static const char* const keys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                       "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

void readLayerBlocks(Reader& in, bool psb, std::vector<TaggedBlock>& blocks) {
    while (in.remaining() >= 12) {
        const std::string signature = in.tag4();
        if (signature != "8BIM" && signature != "8B64") return;
        TaggedBlock b;
        b.key = in.tag4();
        b.length = psb && hasLongLength(b.key) ? in.u64() : in.u32();
        b.offset = in.position();
        in.take(b.length, "a layer's tagged block");
        blocks.push_back(std::move(b));
    }
}

LayerRecord readRecord(Reader& in, bool psb) {
    LayerRecord layer;
    layer.bounds = readRect(in);
    const uint16_t channelCount = in.u16();
    if (channelCount > 56) damaged("a layer has " + std::to_string(channelCount) + " channels");
    layer.channels.resize(channelCount);
    for (auto& c : layer.channels) {
        c.id = in.i16();
        c.length = psb ? in.u64() : in.u32();
    }
    const std::string signature = in.tag4();
    if (signature != "8BIM" && signature != "8B64") damaged("a layer record has no blend mode signature");
    layer.blendKey = in.tag4();
    layer.opacity = in.u8();
    layer.clipped = in.u8() != 0;
    layer.flags = in.u8();
    in.u8();  // filler
    const uint32_t extraLength = in.u32();
    Reader extra = in.take(extraLength, "a layer record");
    readMaskRecord(extra, layer);
    const uint32_t rangesLength = extra.u32();
    Reader ranges = extra.take(rangesLength, "the blending ranges");
    layer.blendRanges.resize(rangesLength);
    ranges.read(layer.blendRanges.data(), rangesLength);
    const uint8_t nameLength = extra.u8();
    std::string name(nameLength, '\0');
    extra.read(name.data(), nameLength);
    layer.name = latin1ToUtf8(name);
    // The Pascal name is padded to a multiple of 4 bytes, its length byte included.
    const unsigned padding = (4 - (nameLength + 1) % 4) % 4;
    extra.skip(std::min<uint64_t>(padding, extra.remaining()));
    readLayerBlocks(extra, psb, layer.blocks);
    if (const TaggedBlock* luni = layer.block("luni")) {
        const std::string unicode = readUnicodeName(Reader(in.source(), luni->offset, luni->offset + luni->length));
        if (!unicode.empty()) layer.name = unicode;
    }
    return layer;
}

void readLayerInfo(Reader in, bool psb, LayerList& out) {
    if (in.remaining() < 2) return;
    const int count = std::abs(int(in.i16()));
    std::vector<LayerRecord> records;
    for (int i = 0; i < count; ++i) records.push_back(readRecord(in, psb));
    for (LayerRecord& layer : records) {
        for (ChannelRegion& c : layer.channels) {
            c.offset = in.position();
            in.take(c.length, "layer pixel data");
        }
    }
    for (LayerRecord& layer : records) out.records.push_back(std::move(layer));
}

}  // namespace

LayerList readLayerRecords(const common::ByteSource& source) {
    Reader in(source);
    const psd::Header header = psd::readHeader(in);
    const bool psb = header.isPsb;
    in.skip(in.u32());  // colour mode data
    in.skip(in.u32());  // image resources
    const uint64_t sectionLength = psb ? in.u64() : in.u32();
    Reader section = in.take(sectionLength, "the layer section");
    LayerList list;
    if (section.remaining() == 0) return list;
    const uint64_t infoLength = psb ? section.u64() : section.u32();
    readLayerInfo(section.take(infoLength, "the layer info"), psb, list);
    if (section.remaining() < 4) return list;
    section.skip(section.u32());  // global layer mask
    // 16- and 32-bit documents keep their layers in a tagged block after the global mask.
    while (section.remaining() >= 12) {
        std::string signature = section.tag4();
        int slack = 0;
        while (signature != "8BIM" && signature != "8B64" && slack < 3 && section.remaining() > 0) {
            signature = signature.substr(1) + char(section.u8());
            ++slack;
        }
        if (signature != "8BIM" && signature != "8B64") break;
        const std::string key = section.tag4();
        const uint64_t length = psb && hasLongLength(key) ? section.u64() : section.u32();
        Reader block = section.take(length, "a tagged block");
        if ((key == "Lr16" || key == "Lr32" || key == "Layr") && list.records.empty())
            readLayerInfo(block, psb, list);
    }
    return list;
}

}  // namespace compose
