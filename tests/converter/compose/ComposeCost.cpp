// compose_cost DOCUMENT [RUNS]: how long reading the layer records, decoding and painting the
// layers takes, next to decoding the stored composite, for the same document.

#include "common/ByteSource.h"
#include "compose/LayerPage.h"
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
        const compose::PaintedImage painted = compose::paintLayers(source, doc);
        const std::clock_t c1 = std::clock();
        auto t1 = Clock::now();
        const psd::CompositeDecoder decoder(source, doc.imageDataOffset, doc.header);
        std::vector<uint8_t> rows(doc.header.rowBytes() * doc.header.height);
        // The painted image against the stored composite, so the timing is of a correct result.
        const auto planes = compose::storedPlanes(painted.image, doc.header.depth);
        int maxDiff = 0;
        for (unsigned c = 0; c < 3 && c < doc.header.channels; ++c) {
            decoder.decodeRows(c, 0, doc.header.height, rows.data());
            if (doc.header.depth != 8) continue;
            for (size_t i = 0; i < planes[c].size(); ++i) maxDiff = std::max(maxDiff, std::abs(int(planes[c][i]) - rows[i]));
        }
        const std::clock_t c2 = std::clock();
        auto t2 = Clock::now();
        std::printf("painting the layers: %.3f s (cpu %.3f s)   decoding the stored composite (3 channels): "
                    "%.3f s (cpu %.3f s)   warnings: %zu   largest difference: %d levels\n",
                    std::chrono::duration<double>(t1 - t0).count(), double(c1 - c0) / CLOCKS_PER_SEC,
                    std::chrono::duration<double>(t2 - t1).count(), double(c2 - c1) / CLOCKS_PER_SEC,
                    painted.warnings.size(), maxDiff);
    }
    return 0;
}
