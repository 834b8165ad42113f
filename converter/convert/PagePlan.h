#pragma once
// How a document becomes the page image: the PDF colour space, depth and page size, and,
// for the stored composite, which of its channels feed the colour and alpha samples.

#include "pdf/PdfImageWriter.h"
#include "psd/PsdDocument.h"

#include <optional>
#include <vector>

namespace convert {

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

// The layout of the page for the document's header and resources, whether the page then comes
// from the stored composite or from the painted layers. Throws FormatError for a document
// with too few channels for its colour mode.
PagePlan planPage(const psd::Document& doc);

}  // namespace convert
