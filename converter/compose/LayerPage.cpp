#include "compose/LayerPage.h"

#include "common/FormatError.h"
#include "compose/Compositor.h"
#include "compose/LayerRecords.h"
#include "compose/LayerTree.h"
#include "pdf/PdfImageWriter.h"
#include "psd/PagePlan.h"
#include "psd/RowConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace compose {

namespace {

// Rows painted at a time: about a million pixels, so the floating-point canvases stay small
// whatever the size of the document.
int32_t bandRows(const psd::Header& h) {
    return int32_t(std::clamp<uint64_t>((1u << 20) / std::max<uint32_t>(1, h.width), 16, std::max<uint32_t>(16, h.height)));
}

std::vector<std::string> withoutRepeats(const std::vector<std::string>& lines) {
    std::vector<std::string> unique;
    for (const std::string& l : lines)
        if (std::find(unique.begin(), unique.end(), l) == unique.end()) unique.push_back(l);
    return unique;
}

}  // namespace

int paintedChannels(const psd::Header& h) {
    // 32-bit documents hold linear light and exist only in RGB and gray.
    const bool linear = h.depth == 32 && (h.mode == psd::ColorMode::RGB || h.mode == psd::ColorMode::Grayscale);
    if (h.depth != 8 && h.depth != 16 && !linear) return 0;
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
    const LayerTree tree = buildLayerTree(source, list, channels);
    Compositor compositor(source, doc.header, channels);
    PaintedImage out;
    out.image = compositor.paint(tree);
    out.warnings = tree.warnings;
    out.warnings.insert(out.warnings.end(), compositor.warnings().begin(), compositor.warnings().end());
    out.warnings = withoutRepeats(out.warnings);
    return out;
}

std::vector<std::vector<uint16_t>> storedPlanes(const Canvas& image, int depth) {
    const float max = depth == 8 ? 255.0f : 65535.0f;
    const size_t pixels = image.alpha.size();
    std::vector<std::vector<uint16_t>> planes(size_t(image.channels) + 1, std::vector<uint16_t>(pixels));
    for (size_t p = 0; p < pixels; ++p) {
        const float a = std::clamp(image.alpha[p], 0.0f, 1.0f);
        for (int c = 0; c < image.channels; ++c) {
            const float v = std::clamp(image.color[p * image.channels + c], 0.0f, 1.0f);
            planes[c][p] = depth == 32 ? psd::linearToDisplay16(image.color[p * image.channels + c] * a + (1.0f - a))
                                       : uint16_t((v * a + (1.0f - a)) * max + 0.5f);
        }
        planes[image.channels][p] = uint16_t(a * max + 0.5f);
    }
    return planes;
}


std::vector<std::string> paintLayerBands(const common::ByteSource& source, const psd::Document& doc,
                                         const std::function<void(const Canvas&)>& band) {
    const psd::Header& h = doc.header;
    const int n = paintedChannels(h);
    const LayerList list = readLayerRecords(source);
    const LayerTree tree = buildLayerTree(source, list, n);
    Compositor compositor(source, h, n);
    const int32_t rows = bandRows(h);
    for (int32_t top = 0; top < int32_t(h.height); top += rows)
        band(compositor.paintRows(tree, top, std::min<int32_t>(int32_t(h.height), top + rows)));
    std::vector<std::string> warnings = tree.warnings;
    warnings.insert(warnings.end(), compositor.warnings().begin(), compositor.warnings().end());
    return withoutRepeats(warnings);
}

bool convertLayersToPdf(const common::ByteSource& source, const std::string& outputPath,
                        const psd::ConvertOptions& options, std::vector<std::string>& warnings) {
    const psd::Document doc = psd::readDocument(source);
    const psd::Header& h = doc.header;
    if (doc.resources.hasRealMergedData == false && doc.layers.layerCount != 0 && paintedChannels(h) == 0)
        throw common::FormatError("has no flattened image (saved without Maximize Compatibility), and the layers of " +
                                  std::to_string(h.depth) + "-bit " + psd::colorModeName(h.mode) +
                                  " documents are not painted; open it in Photoshop and save it again with "
                                  "Maximize Compatibility turned on");
    if (!needsLayerPainting(doc)) return false;
    const int n = paintedChannels(h);

    // The page is laid out as for a real composite of the same document.
    psd::Document asComposite = doc;
    asComposite.resources.hasRealMergedData = true;
    const psd::PagePlan plan = psd::planPage(asComposite);
    pdf::ImageSpec spec = plan.spec;
    spec.title = options.title;
    spec.producer = options.producer;

    // Painted band by band into the writer's sample format; whether the page needs its
    // transparency is known only once every band is painted.
    const int bytes = h.depth == 8 ? 1 : 2;  // 32-bit linear light leaves as 16-bit display values
    const float max = bytes == 2 ? 65535.0f : 255.0f;
    const size_t width = h.width;
    const size_t colorRow = width * size_t(n) * size_t(bytes), alphaRow = width * size_t(bytes);
    // The page's samples are held until every band is painted; a 32-bit converter may not address them.
    if (uint64_t(colorRow + alphaRow) * h.height > SIZE_MAX / 2) throw std::bad_alloc();
    std::vector<uint8_t> color(colorRow * h.height), alpha(alphaRow * h.height);
    auto put = [bytes](uint8_t* p, size_t i, uint32_t v) {
        if (bytes == 1) {
            p[i] = uint8_t(v);
        } else {
            p[2 * i] = uint8_t(v >> 8);
            p[2 * i + 1] = uint8_t(v);
        }
    };
    bool transparent = false;
    warnings = paintLayerBands(source, doc, [&](const Canvas& image) {
        for (size_t p = 0; p < image.alpha.size(); ++p) {
            const size_t o = size_t(image.rect.top) * width + p;
            for (int c = 0; c < n; ++c) {
                if (h.depth == 32) {
                    put(color.data(), o * n + c, psd::linearToDisplay16(image.color[p * n + c]));
                    continue;
                }
                float v = std::clamp(image.color[p * n + c], 0.0f, 1.0f);
                if (plan.invert) v = 1.0f - v;  // PDF's CMYK counts ink, Photoshop counts its absence
                put(color.data(), o * n + c, uint32_t(v * max + 0.5f));
            }
            const uint32_t a = uint32_t(std::clamp(image.alpha[p], 0.0f, 1.0f) * max + 0.5f);
            transparent = transparent || a < uint32_t(max);
            put(alpha.data(), o, a);
        }
    });

    spec.hasAlpha = transparent;
    pdf::ImageWriter writer(outputPath, spec);
    writer.writeRows(color.data(), transparent ? alpha.data() : nullptr, h.height);
    writer.finish();
    return true;
}

}  // namespace compose
