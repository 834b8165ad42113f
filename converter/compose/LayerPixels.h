#pragma once
// Decodes what a layer paints into a Canvas: its colour channels, its transparency and its
// masks (with their density), cut to the document.

#include "common/ByteSource.h"
#include "compose/Canvas.h"
#include "compose/LayerRecords.h"
#include "psd/PsdHeader.h"

#include <string>
#include <vector>

namespace compose {

// The layer's stored raster (colour from channels 0.., coverage from -1 and its masks).
Canvas loadLayerPixels(const common::ByteSource& source, const psd::Header& header, const LayerRecord& r,
                       const Rect& document, int channels);

// The coverage the layer's masks give each pixel of `area` (1 where there is no mask).
// Returns an empty vector when the layer has no active mask.
std::vector<float> loadMaskCoverage(const common::ByteSource& source, const psd::Header& header,
                                    const LayerRecord& r, const Rect& area, std::vector<std::string>& notes);

}  // namespace compose
