#include "WriterFixtures.h"

#include <algorithm>
#include <random>

namespace pdftest {

size_t TestImage::colorRowBytes() const {
    return (size_t(spec.width) * spec.components * spec.bitsPerComponent + 7) / 8;
}

size_t TestImage::alphaRowBytes() const {
    return (size_t(spec.width) * spec.bitsPerComponent + 7) / 8;
}

pdf::ImageSpec makeSpec(pdf::ColorSpace space, int bits, uint32_t width, uint32_t height) {
    pdf::ImageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pageWidthPt = width;
    spec.pageHeightPt = height;
    spec.space = space;
    spec.bitsPerComponent = bits;
    switch (space) {
    case pdf::ColorSpace::Gray:
    case pdf::ColorSpace::Indexed: spec.components = 1; break;
    case pdf::ColorSpace::CMYK: spec.components = 4; break;
    default: spec.components = 3; break;
    }
    spec.creationTime = 1700000000;
    return spec;
}

TestImage makeTestImage(const pdf::ImageSpec& spec, uint32_t seed) {
    TestImage image{spec, {}, {}};
    std::mt19937 random(seed);
    const size_t rowBytes = image.colorRowBytes();
    image.color.resize(rowBytes * spec.height);
    const size_t entries = spec.palette.size() / 3;
    for (uint32_t y = 0; y < spec.height; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) {
            uint8_t v = static_cast<uint8_t>(i * 3 + y * 5 + (random() % 8));
            if (spec.space == pdf::ColorSpace::Indexed && spec.bitsPerComponent == 8)
                v = static_cast<uint8_t>(v % entries);
            image.color[y * rowBytes + i] = v;
        }
    }
    if (spec.hasAlpha) {
        image.alpha.resize(image.alphaRowBytes() * spec.height);
        for (size_t i = 0; i < image.alpha.size(); ++i)
            image.alpha[i] = static_cast<uint8_t>((i / 16) % 3 == 0 ? 255 : random());
    }
    return image;
}

void writeImage(const std::string& path, const TestImage& image) {
    pdf::ImageWriter writer(path, image.spec);
    static constexpr uint32_t kBands[] = {1, 4, 7};
    uint32_t y = 0;
    for (size_t band = 0; y < image.spec.height; ++band) {
        const uint32_t rows = std::min(kBands[band % 3], image.spec.height - y);
        writer.writeRows(image.color.data() + y * image.colorRowBytes(),
                         image.spec.hasAlpha ? image.alpha.data() + y * image.alphaRowBytes() : nullptr,
                         rows);
        y += rows;
    }
    writer.finish();
}

}  // namespace pdftest
