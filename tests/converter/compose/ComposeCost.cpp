// compose_cost DOCUMENT [RUNS]: how long reading the layer records, decoding and painting the
// layers takes, next to decoding the stored composite, for the same document.

#include "common/ByteSource.h"
#include "compose/LayerPage.h"
#include "psd/CompositeDecoder.h"
#include "psd/PsdDocument.h"

#include <chrono>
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
        const compose::PaintedImage painted = compose::paintLayers(source, doc);
        auto t1 = Clock::now();
        const psd::CompositeDecoder decoder(source, doc.imageDataOffset, doc.header);
        std::vector<uint8_t> rows(doc.header.rowBytes() * doc.header.height);
        for (unsigned c = 0; c < 3 && c < doc.header.channels; ++c) decoder.decodeRows(c, 0, doc.header.height, rows.data());
        auto t2 = Clock::now();
        std::printf("painting the layers: %.3f s   decoding the stored composite (3 channels): %.3f s   "
                    "warnings: %zu\n",
                    std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count(),
                    painted.warnings.size());
    }
    return 0;
}
