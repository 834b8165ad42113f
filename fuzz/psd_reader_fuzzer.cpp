// libFuzzer target: the whole reading path of psdconvert on an arbitrary input, short of
// writing the PDF. Errors must come out as FormatError; anything else (a crash, a sanitizer
// report, a hang, an allocation out of proportion to the input) is a finding.

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "convert/CompositeRowSource.h"
#include "convert/PagePlan.h"
#include "psd/LayerChannel.h"
#include "psd/PsdDocument.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const common::MemorySource source(data, size);
    try {
        const psd::Document doc = psd::readDocument(source);
        // Every layer channel decompressed, as painting would.
        for (const psd::LayerRecord& layer : doc.layers.records) {
            for (const psd::ChannelRegion& c : layer.channels) {
                const psd::Rect& rc = layer.channelRect(c.id);
                const psd::ChannelGeometry g{uint32_t(rc.width()), uint32_t(rc.height()), doc.header.depth,
                                             doc.header.isPsb};
                try {
                    if (c.length) psd::decodeLayerChannel(common::Reader(source, c.offset, c.offset + c.length), g);
                } catch (const common::FormatError&) {
                }
            }
        }
        // The stored composite in small bands, so that band boundaries are crossed often.
        const convert::PagePlan plan = convert::planPage(doc);
        const convert::CompositeRowSource rows(source, doc, plan);
        const pdf::ImageSpec& spec = plan.spec;
        const uint32_t band = 7;
        std::vector<uint8_t> color(band * ((size_t(spec.width) * spec.components * spec.bitsPerComponent + 7) / 8));
        std::vector<uint8_t> alpha(band * ((size_t(spec.width) * spec.bitsPerComponent + 7) / 8));
        for (uint32_t first = 0; first < spec.height; first += band)
            rows.readRows(first, std::min(band, spec.height - first), color.data(), spec.hasAlpha ? alpha.data() : nullptr);
    } catch (const common::FormatError&) {
        // The expected outcome for most inputs.
    }
    return 0;
}
