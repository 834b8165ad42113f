#pragma once
// The layer and mask information section. The page shows the stored composite, so layers
// are not painted yet; the section is still walked completely and bounds-checked, because
// it says whether the composite carries transparency and because a damaged section means
// a damaged file.

#include "common/Reader.h"
#include "psd/PsdHeader.h"

#include <cstdint>

namespace psd {

struct LayerSummary {
    int layerCount = 0;              // as stored; negative: the first extra channel is the merged alpha
    bool mergedTransparency = false;  // a negative count or a merged-transparency tagged block
};

enum class LayerPixels {
    Skip,    // check the channel data's lengths and compression only
    Decode,  // also decompress every channel (used by tests and the fuzz target)
};

// `section` is the section without its length field. Fills `summary` as it goes, so what was
// learnt before a FormatError is thrown stays available to the caller.
void readLayerSection(common::Reader section, const Header& header, LayerPixels pixels,
                      LayerSummary& summary);

}  // namespace psd
