#pragma once
// How a document's stored composite becomes the page image: the PDF colour space and depth,
// and which composite channels feed the colour and alpha samples.

#include "pdf/PdfImageWriter.h"
#include "psd/PsdDocument.h"

#include <optional>
#include <vector>

namespace psd {

struct PagePlan {
    pdf::ImageSpec spec;
    // Composite channels in the order of the PDF components.
    std::vector<unsigned> colorChannels;
    std::optional<unsigned> alphaChannel;
    // Indexed: pixels of this palette entry are transparent (the alpha comes from the index).
    std::optional<uint8_t> transparentIndex;
    // Photoshop stores ink channels (CMYK, Multichannel inks) with 0 meaning full ink and
    // Bitmap with 1 meaning black; PDF wants the opposite.
    bool invert = false;
    // Where white lies for each component, to take Photoshop's white matting off
    // semi-transparent pixels: at the top of the range, or in the middle (Lab a*, b*).
    std::vector<bool> whiteAtMiddle;
};

// Throws FormatError for documents that cannot be shown (no real composite, too few channels).
PagePlan planPage(const Document& doc);

}  // namespace psd
