#pragma once
// Images to write in the tests: samples in the row layout the writer takes, and a helper that
// feeds them in uneven bands as the document reader does.

#include "pdf/PdfImageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pdftest {

struct TestImage {
    pdf::ImageSpec spec;
    std::vector<uint8_t> color;  // all rows, as handed to writeRows
    std::vector<uint8_t> alpha;  // empty unless spec.hasAlpha
    size_t colorRowBytes() const;
    size_t alphaRowBytes() const;
};

// An image description for a `width` x `height` image on a page of the same size in points.
pdf::ImageSpec makeSpec(pdf::ColorSpace space, int bits, uint32_t width, uint32_t height);
// Fills color (and alpha when spec.hasAlpha) with a deterministic mix of gradients and noise;
// Indexed samples stay within the palette.
TestImage makeTestImage(const pdf::ImageSpec& spec, uint32_t seed);
// Writes the image through pdf::ImageWriter in bands of 1, 4 and 7 rows, then finishes.
void writeImage(const std::string& path, const TestImage& image);

}  // namespace pdftest
