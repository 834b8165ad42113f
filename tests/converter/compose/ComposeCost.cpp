// compose_cost DOCUMENT [RUNS]: how long reading the layer records, decoding and painting the
// layers takes, next to decoding the stored composite, for the same document.

#include "common/ByteSource.h"
#include "compose/LayerPainting.h"
#include "psd/CompositeDecoder.h"
#include "psd/PsdDocument.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: compose_cost DOCUMENT [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const common::FileSource source(argv[1]);
    const psd::Document doc = psd::readDocument(source);
    using Clock = std::chrono::steady_clock;
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        const std::clock_t c0 = std::clock();
        // As psdconvert paints: band by band, each band brought to stored samples.
        std::vector<std::vector<uint16_t>> planes(4);
        const std::vector<std::string> warnings = compose::paintLayerBands(source, doc, [&](const compose::Canvas& band) {
            const auto stored = compose::storedPlanes(band, doc.header.depth);
            for (size_t c = 0; c < stored.size() && c < planes.size(); ++c)
                planes[c].insert(planes[c].end(), stored[c].begin(), stored[c].end());
        });
        const std::clock_t c1 = std::clock();
        auto t1 = Clock::now();
        const psd::CompositeDecoder decoder(source, doc.imageDataOffset, doc.header);
        const unsigned colour = std::min<unsigned>(3, doc.header.channels);
        std::vector<std::vector<uint8_t>> rows(colour, std::vector<uint8_t>(doc.header.rowBytes() * doc.header.height));
        for (unsigned c = 0; c < colour; ++c) decoder.decodeRows(c, 0, doc.header.height, rows[c].data());
        const std::clock_t c2 = std::clock();
        auto t2 = Clock::now();
        // The painted image against the stored composite, so the timing is of a correct result.
        int maxDiff = 0;
        for (unsigned c = 0; c < colour && doc.header.depth == 8; ++c)
            for (size_t i = 0; i < planes[c].size(); ++i) maxDiff = std::max(maxDiff, std::abs(int(planes[c][i]) - rows[c][i]));
        std::printf("painting the layers: %.3f s (cpu %.3f s)   decoding the stored composite (3 channels): "
                    "%.3f s (cpu %.3f s)   warnings: %zu   largest difference: %d levels\n",
                    std::chrono::duration<double>(t1 - t0).count(), double(c1 - c0) / CLOCKS_PER_SEC,
                    std::chrono::duration<double>(t2 - t1).count(), double(c2 - c1) / CLOCKS_PER_SEC,
                    warnings.size(), maxDiff);
    }
    return 0;
}
