#pragma once
// The page of a document whose stored composite is only a placeholder (saved without
// Maximize Compatibility): its layers are painted instead. The stored composite stays the
// source whenever it is real; this is the fallback.

#include "common/ByteSource.h"
#include "compose/Canvas.h"
#include "psd/PsdDocument.h"
#include "psd/PsdToPdf.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace compose {

// True when the page must come from the layers: the document says its composite is not real,
// it has layers, and its colour mode and depth are ones the painter handles.
bool needsLayerPainting(const psd::Document& doc);

// Colour channels the painter uses for the document's mode: 1, 3 or 4; 0 when not painted.
int paintedChannels(const psd::Header& header);

struct PaintedImage {
    Canvas image;
    std::vector<std::string> warnings;
};

// Paints every layer of the document. Throws common::FormatError for damaged layer data.
PaintedImage paintLayers(const common::ByteSource& source, const psd::Document& doc);

// Paints the page band by band, top to bottom, handing each band to `band` (its rect says
// which rows it holds); memory stays bounded by the band size and the decoded layer channels.
// Returns the warnings, one line each.
std::vector<std::string> paintLayerBands(const common::ByteSource& source, const psd::Document& doc,
                                         const std::function<void(const Canvas&)>& band);

// The image as Photoshop would store its composite: per channel, samples 0..max (255 or
// 65535), semi-transparent pixels blended over white; then one plane of coverage. 32-bit
// documents give 16-bit display values, as their page shows them.
std::vector<std::vector<uint16_t>> storedPlanes(const Canvas& image, int depth);

// Converts a document that needsLayerPainting() into a one-page PDF. Returns false, writing
// nothing, for any other document. `warnings` receives what was left out, one line each.
bool convertLayersToPdf(const common::ByteSource& source, const std::string& outputPath,
                        const psd::ConvertOptions& options, std::vector<std::string>& warnings);

}  // namespace compose
