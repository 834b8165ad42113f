#include "compose/LayerPixels.h"

#include "common/Reader.h"
#include "psd/LayerChannel.h"

#include <algorithm>

namespace compose {

namespace {

// Decodes one channel stored over `stored` and writes its values, scaled to 0..1, for the
// pixels of `area` that it covers. `write(index, value)` receives the index within `area`.
template <typename Write>
void decodeInto(const common::ByteSource& source, const psd::Header& h, const ChannelRegion& c,
                const Rect& stored, const Rect& area, Write write) {
    const Rect overlap = intersect(stored, area);
    if (overlap.empty()) return;
    psd::ChannelGeometry g;
    g.width = uint32_t(stored.width());
    g.height = uint32_t(stored.height());
    g.depth = h.depth;
    g.isPsb = h.isPsb;
    const std::vector<uint8_t> data =
        psd::decodeLayerChannel(common::Reader(source, c.offset, c.offset + c.length), g);
    if (data.empty()) return;
    const size_t aw = size_t(area.width());
    for (int32_t y = overlap.top; y < overlap.bottom; ++y) {
        const size_t srow = size_t(y - stored.top) * g.width;
        const size_t arow = size_t(y - area.top) * aw;
        for (int32_t x = overlap.left; x < overlap.right; ++x) {
            const size_t si = srow + size_t(x - stored.left);
            float v;
            if (h.depth == 8) v = data[si] / 255.0f;
            else v = float(data[2 * si] << 8 | data[2 * si + 1]) / 65535.0f;
            write(arow + size_t(x - area.left), v);
        }
    }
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
    decodeInto(source, h, *c, m.rect, area, [&](size_t i, float v) { mask[i] = v; });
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
    for (int ch = 0; ch < channels; ++ch) {
        const ChannelRegion* region = r.channel(int16_t(ch));
        if (!region) continue;
        decodeInto(source, header, *region, r.bounds, area,
                   [&](size_t i, float v) { c.color[i * size_t(channels) + size_t(ch)] = v; });
    }
    if (const ChannelRegion* a = r.channel(-1)) {
        decodeInto(source, header, *a, r.bounds, area, [&](size_t i, float v) { c.alpha[i] = v; });
    } else {
        std::fill(c.alpha.begin(), c.alpha.end(), 1.0f);
    }
    return c;
}

}  // namespace compose
