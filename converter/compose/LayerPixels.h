#pragma once
// Decodes what a layer paints into a Canvas: its colour channels, its transparency and its
// masks (with their density), cut to the area being painted. Decoded channels are kept, so a
// document painted band by band decompresses each channel once.

#include "common/ByteSource.h"
#include "compose/Canvas.h"
#include "compose/LayerTree.h"
#include "psd/PsdHeader.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace compose {

class LayerPixels {
public:
    LayerPixels(const common::ByteSource& source, const psd::Header& header) : source_(source), header_(header) {}

    // The layer's stored raster over `area` (colour from channels 0.., coverage from -1).
    Canvas raster(const LayerRecord& r, const Rect& area, int channels);
    // The coverage the layer's masks give each pixel of `area`; empty when no mask is active.
    // `notes` gets a remark for mask settings that are not applied.
    std::vector<float> maskCoverage(const LayerRecord& r, const Rect& area, std::vector<std::string>& notes);
    // Forgets the channels that end above row `row`: no later band needs them.
    void releaseAbove(int32_t row);

private:
    struct Decoded {
        Rect stored;
        std::vector<uint8_t> samples;
    };
    // Decodes (on all cores) whichever of `wanted` are not decoded yet.
    void decode(const std::vector<std::pair<const ChannelRegion*, Rect>>& wanted);
    const Decoded* find(const ChannelRegion* c) const;
    static void interleave8(const std::vector<const Decoded*>& colour, const Rect& stored, const Rect& area, float* out);
    bool applyMask(const LayerRecord& r, const MaskRecord& m, int16_t id, const Rect& area,
                   std::vector<float>& coverage, std::vector<std::string>& notes);

    const common::ByteSource& source_;
    psd::Header header_;
    std::map<const ChannelRegion*, Decoded> decoded_;
};

}  // namespace compose
