#include "psd/PsdToPdf.h"

#include "pdf/PdfImageWriter.h"
#include "psd/CompositeDecoder.h"
#include "psd/PagePlan.h"
#include "psd/PsdDocument.h"
#include "psd/RowConverter.h"

#include <algorithm>
#include <vector>

namespace psd {

namespace {

uint32_t chooseBandRows(const Header& h, size_t planeCount, uint32_t requested) {
    if (requested) return std::min(requested, h.height);
    constexpr uint64_t kBandBytes = 8u << 20;
    const uint64_t perRow = std::max<uint64_t>(1, h.rowBytes() * planeCount);
    return uint32_t(std::clamp<uint64_t>(kBandBytes / perRow, 1, h.height));
}

}  // namespace

void convertToPdf(const common::ByteSource& source, const std::string& outputPath,
                  const ConvertOptions& options) {
    const Document doc = readDocument(source);
    PagePlan plan = planPage(doc);
    plan.spec.title = options.title;
    plan.spec.producer = options.producer;

    // The structure is checked before the output is created; damage found while decoding
    // rows later leaves no output either, because the writer only renames a finished file.
    const CompositeDecoder decoder(source, doc.imageDataOffset, doc.header);
    std::vector<unsigned> channels = plan.colorChannels;
    if (plan.alphaChannel) channels.push_back(*plan.alphaChannel);

    const Header& h = doc.header;
    const RowConverter converter(plan, h);
    const uint32_t band = chooseBandRows(h, channels.size(), options.bandRows);
    const uint64_t rowBytes = h.rowBytes();
    std::vector<std::vector<uint8_t>> planes(channels.size(), std::vector<uint8_t>(band * rowBytes));
    std::vector<const uint8_t*> planePointers;
    for (const auto& p : planes) planePointers.push_back(p.data());
    std::vector<uint8_t> color(band * converter.colorRowBytes());
    std::vector<uint8_t> alpha(band * converter.alphaRowBytes());

    pdf::ImageWriter writer(outputPath, plan.spec);
    for (uint32_t y = 0; y < h.height; y += band) {
        const uint32_t rows = std::min(band, h.height - y);
        for (size_t i = 0; i < channels.size(); ++i) decoder.decodeRows(channels[i], y, rows, planes[i].data());
        converter.convert(planePointers, rows, color.data(), plan.alphaChannel ? alpha.data() : nullptr);
        writer.writeRows(color.data(), plan.alphaChannel ? alpha.data() : nullptr, rows);
    }
    writer.finish();
}

}  // namespace psd
