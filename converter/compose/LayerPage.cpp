#include "compose/LayerPage.h"

#include "compose/Compositor.h"
#include "compose/LayerRecords.h"
#include "compose/LayerTree.h"
#include "pdf/PdfImageWriter.h"
#include "psd/PagePlan.h"

#include <algorithm>
#include <cmath>

namespace compose {

int paintedChannels(const psd::Header& h) {
    if (h.depth != 8 && h.depth != 16) return 0;
    switch (h.mode) {
    case psd::ColorMode::RGB: return 3;
    case psd::ColorMode::CMYK: return 4;
    case psd::ColorMode::Grayscale:
    case psd::ColorMode::Duotone: return 1;
    default: return 0;
    }
}

bool needsLayerPainting(const psd::Document& doc) {
    return doc.resources.hasRealMergedData == false && doc.layers.layerCount != 0 &&
           doc.layerSectionProblem.empty() && paintedChannels(doc.header) != 0;
}

PaintedImage paintLayers(const common::ByteSource& source, const psd::Document& doc) {
    const int channels = paintedChannels(doc.header);
    const LayerList list = readLayerRecords(source);
    const LayerTree tree = buildLayerTree(source, list, doc.header.mode, channels);
    Compositor compositor(source, doc.header, channels);
    PaintedImage out;
    out.image = compositor.paint(tree);
    out.warnings = tree.warnings;
    out.warnings.insert(out.warnings.end(), compositor.warnings().begin(), compositor.warnings().end());
    // A mask or layer seen twice (a clipping group repainted) would repeat its remark.
    std::vector<std::string> unique;
    for (const std::string& w : out.warnings)
        if (std::find(unique.begin(), unique.end(), w) == unique.end()) unique.push_back(w);
    out.warnings = std::move(unique);
    return out;
}

std::vector<std::vector<uint16_t>> storedPlanes(const Canvas& image, int depth) {
    const float max = depth == 16 ? 65535.0f : 255.0f;
    const size_t pixels = image.alpha.size();
    std::vector<std::vector<uint16_t>> planes(size_t(image.channels) + 1, std::vector<uint16_t>(pixels));
    for (size_t p = 0; p < pixels; ++p) {
        const float a = std::clamp(image.alpha[p], 0.0f, 1.0f);
        for (int c = 0; c < image.channels; ++c) {
            const float v = std::clamp(image.color[p * image.channels + c], 0.0f, 1.0f);
            planes[c][p] = uint16_t(std::lround((v * a + (1.0f - a)) * max));
        }
        planes[image.channels][p] = uint16_t(std::lround(a * max));
    }
    return planes;
}

bool convertLayersToPdf(const common::ByteSource& source, const std::string& outputPath,
                        const psd::ConvertOptions& options, std::vector<std::string>& warnings) {
    const psd::Document doc = psd::readDocument(source);
    if (!needsLayerPainting(doc)) return false;
    PaintedImage painted = paintLayers(source, doc);
    warnings = painted.warnings;
    const Canvas& image = painted.image;

    // The page is laid out as for a real composite of the same document.
    psd::Document asComposite = doc;
    asComposite.resources.hasRealMergedData = true;
    psd::PagePlan plan = psd::planPage(asComposite);
    pdf::ImageSpec spec = plan.spec;
    spec.title = options.title;
    spec.producer = options.producer;
    spec.hasAlpha = std::any_of(image.alpha.begin(), image.alpha.end(), [](float a) { return a < 1.0f; });

    const int n = image.channels;
    const int bytes = doc.header.depth / 8;
    const float max = bytes == 2 ? 65535.0f : 255.0f;
    const size_t width = image.width();
    const uint32_t band = 64;
    std::vector<uint8_t> color(width * n * bytes * band), alpha(width * bytes * band);
    auto put = [bytes](uint8_t* p, size_t i, uint32_t v) {
        if (bytes == 1) {
            p[i] = uint8_t(v);
        } else {
            p[2 * i] = uint8_t(v >> 8);
            p[2 * i + 1] = uint8_t(v);
        }
    };

    pdf::ImageWriter writer(outputPath, spec);
    for (uint32_t y0 = 0; y0 < doc.header.height; y0 += band) {
        const uint32_t rows = std::min(band, doc.header.height - y0);
        for (uint32_t r = 0; r < rows; ++r) {
            for (size_t x = 0; x < width; ++x) {
                const size_t p = (size_t(y0) + r) * width + x;
                for (int c = 0; c < n; ++c) {
                    float v = std::clamp(image.color[p * n + c], 0.0f, 1.0f);
                    if (plan.invert) v = 1.0f - v;  // PDF's CMYK counts ink, Photoshop counts its absence
                    put(color.data(), (size_t(r) * width + x) * n + c, uint32_t(std::lround(v * max)));
                }
                put(alpha.data(), size_t(r) * width + x,
                    uint32_t(std::lround(std::clamp(image.alpha[p], 0.0f, 1.0f) * max)));
            }
        }
        writer.writeRows(color.data(), spec.hasAlpha ? alpha.data() : nullptr, rows);
    }
    writer.finish();
    return true;
}

}  // namespace compose
