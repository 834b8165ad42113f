#pragma once
// Painting a document's layers: band by band for the page, or whole for the tests and tools
// that compare a painted image with a stored one.

#include "common/ByteSource.h"
#include "compose/Canvas.h"
#include "compose/Compositor.h"
#include "compose/LayerTree.h"
#include "compose/PaintBudget.h"
#include "psd/PsdDocument.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace compose {

// Colour channels the painter uses for the document's mode: 1, 3 or 4; 0 when not painted.
int paintedChannels(const psd::Header& header);

// Paints a document's page in bands of rows, top to bottom. Bands may be painted in any order
// and any height, but each band costs least right after the one above it.
class BandPainter {
public:
    // `doc` and `source` must outlive the painter. `bandRows` 0 picks the usual band; either
    // is lowered as far as `budget` requires. Throws common::FormatError, saying so, for a
    // document whose layers cannot be painted within `budget` bytes.
    BandPainter(const common::ByteSource& source, const psd::Document& doc, uint32_t bandRows = 0,
                uint64_t budget = kPaintBudgetBytes);

    uint32_t bandRows() const { return bandRows_; }
    int channels() const { return channels_; }
    // Rows [top, bottom) of the page.
    Canvas paint(int32_t top, int32_t bottom) { return compositor_.paintRows(tree_, top, bottom); }
    // False when nothing paints in rows [top, bottom): the band is then blank (white, not
    // covered) and need not be painted. True says only that something may paint there.
    bool paintsIn(int32_t top, int32_t bottom) const;
    // True when the layers alone show that every pixel of the page is opaque: the lowest layer
    // that paints covers the whole page at full coverage (painting only ever adds coverage
    // above it). False says nothing either way.
    bool opaqueByStructure() const;
    // What was left out or painted differently so far, one line each, without repeats.
    std::vector<std::string> warnings() const;

private:
    int channels_;
    uint32_t bandRows_;
    Rect page_;
    LayerTree tree_;
    Compositor compositor_;
};

struct PaintedImage {
    Canvas image;
    std::vector<std::string> warnings;
};

// Paints every layer of the document at once. Throws common::FormatError for damaged layer data.
PaintedImage paintLayers(const common::ByteSource& source, const psd::Document& doc);

// Paints the page band by band, top to bottom, handing each band to `band` (its rect says
// which rows it holds); memory stays bounded by the band size and the decoded layer channels.
// `bandRows` 0 picks the usual band. Returns the warnings, one line each.
std::vector<std::string> paintLayerBands(const common::ByteSource& source, const psd::Document& doc,
                                         const std::function<void(const Canvas&)>& band,
                                         uint32_t bandRows = 0);

// The image as Photoshop would store its composite: per channel, samples 0..max (255 or
// 65535), semi-transparent pixels blended over white; then one plane of coverage. 32-bit
// documents give 16-bit display values, as their page shows them.
std::vector<std::vector<uint16_t>> storedPlanes(const Canvas& image, int depth);

}  // namespace compose
