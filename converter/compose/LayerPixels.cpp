#include "compose/LayerPixels.h"

#include "common/Reader.h"
#include "compose/Parallel.h"
#include "psd/LayerChannel.h"

#include <algorithm>

namespace compose {

namespace {

std::vector<uint8_t> decodeChannel(const common::ByteSource& source, const psd::Header& h,
                                   const ChannelRegion& c, const Rect& stored) {
    psd::ChannelGeometry g;
    g.width = uint32_t(stored.width());
    g.height = uint32_t(stored.height());
    g.depth = h.depth;
    g.isPsb = h.isPsb;
    // One read of the compressed bytes: channels decode on several threads, and reading a
    // file row by row from all of them at once would take turns on the file.
    const std::vector<uint8_t> packed = readBytes(source, c.offset, c.length);
    const common::MemorySource memory(packed.data(), packed.size());
    return psd::decodeLayerChannel(common::Reader(memory), g);
}

// Writes the samples of a channel decoded over `stored`, scaled to 0..1, into the pixels of
// `area` they cover: out[(index within area) * stride].
void scaleInto(const std::vector<uint8_t>& data, int depth, const Rect& stored, const Rect& area, float* out,
               size_t stride) {
    const Rect overlap = intersect(stored, area);
    if (overlap.empty() || data.empty()) return;
    static const auto kEightBit = [] {
        std::vector<float> t(256);
        for (int i = 0; i < 256; ++i) t[i] = i / 255.0f;
        return t;
    }();
    const size_t sw = size_t(stored.width()), aw = size_t(area.width()), w = size_t(overlap.width());
    parallelFor(size_t(overlap.height()), 64, [&](size_t begin, size_t end) {
        for (size_t row = begin; row < end; ++row) {
            const int32_t y = overlap.top + int32_t(row);
            const size_t si = size_t(y - stored.top) * sw + size_t(overlap.left - stored.left);
            float* o = out + (size_t(y - area.top) * aw + size_t(overlap.left - area.left)) * stride;
            if (depth == 8) {
                const uint8_t* in = data.data() + si;
                for (size_t x = 0; x < w; ++x) o[x * stride] = kEightBit[in[x]];
            } else {
                const uint8_t* in = data.data() + 2 * si;
                for (size_t x = 0; x < w; ++x) o[x * stride] = float(in[2 * x] << 8 | in[2 * x + 1]) / 65535.0f;
            }
        }
    });
}

bool applyMask(const common::ByteSource& source, const psd::Header& h, const LayerRecord& r,
               const MaskRecord& m, int16_t id, const Rect& area, std::vector<float>& coverage,
               std::vector<std::string>& notes) {
    const ChannelRegion* c = r.channel(id);
    if (!m.present || !c || m.disabled()) return false;
    // A mask rendered from the layer's vector mask: the stored raster already has that shape
    // (with its antialiased edge) in its transparency, so applying it again would thin the edge.
    if ((m.flags & 0x08) && (r.block("vmsk") || r.block("vsms"))) return false;
    if (m.feather > 0.0)
        notes.push_back("the mask's feather (" + std::to_string(int(m.feather + 0.5)) +
                        " px) is not applied; its stored pixels are used as they are");
    const size_t n = size_t(area.width()) * size_t(area.height());
    std::vector<float> mask(n, m.defaultColor / 255.0f);
    if (!intersect(m.rect, area).empty()) scaleInto(decodeChannel(source, h, *c, m.rect), h.depth, m.rect, area, mask.data(), 1);
    const float density = float(m.density);
    if (coverage.empty()) coverage.assign(n, 1.0f);
    for (size_t i = 0; i < n; ++i) coverage[i] *= 1.0f - density * (1.0f - mask[i]);
    return true;
}

}  // namespace

std::vector<float> loadMaskCoverage(const common::ByteSource& source, const psd::Header& header,
                                    const LayerRecord& r, const Rect& area, std::vector<std::string>& notes) {
    std::vector<float> coverage;
    if (area.empty()) return coverage;
    applyMask(source, header, r, r.mask, -2, area, coverage, notes);
    applyMask(source, header, r, r.userMask, -3, area, coverage, notes);
    return coverage;
}

Canvas loadLayerPixels(const common::ByteSource& source, const psd::Header& header, const LayerRecord& r,
                       const Rect& document, int channels) {
    const Rect area = intersect(r.bounds, document);
    Canvas c(area, channels);
    if (area.empty()) return c;
    // Channels decompress independently: one per core.
    std::vector<const ChannelRegion*> regions;
    for (int ch = 0; ch < channels; ++ch) regions.push_back(r.channel(int16_t(ch)));
    regions.push_back(r.channel(-1));
    std::vector<std::vector<uint8_t>> data(regions.size());
    parallelFor(regions.size(), 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (regions[i]) data[i] = decodeChannel(source, header, *regions[i], r.bounds);
    });
    for (int ch = 0; ch < channels; ++ch)
        scaleInto(data[size_t(ch)], header.depth, r.bounds, area, c.color.data() + ch, size_t(channels));
    if (regions.back()) {
        scaleInto(data.back(), header.depth, r.bounds, area, c.alpha.data(), 1);
    } else {
        std::fill(c.alpha.begin(), c.alpha.end(), 1.0f);
    }
    return c;
}

}  // namespace compose
