// libFuzzer target: the whole conversion of one document as psdconvert does it (reading, the
// decision between the stored composite and the layers, painting: descriptors, adjustments,
// the layer tree, masks; the PDF written to a file in memory). Errors must come out as
// FormatError; anything else (a crash, a sanitizer report, another exception, a hang, an
// allocation out of proportion to the input) is a finding.

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "convert/ConvertDocument.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Canvases above this many pixels are left out: painting and compressing them takes seconds
// whatever the input's size, which would only slow the search down. How much memory large
// canvases need is measured by the benchmarks and checked by the tests.
constexpr uint64_t kMaxPixels = uint64_t(1) << 20;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool canvasTooLarge(const uint8_t* data, size_t size) {
    if (size < 22) return false;  // the reader refuses it
    const uint64_t height = be32(data + 14), width = be32(data + 18);
    return width * height > kMaxPixels;
}

const std::string& outputPath() {
    static const std::string path = "/dev/shm/psd-convert-fuzz-" + std::to_string(::getpid()) + ".pdf";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (canvasTooLarge(data, size)) return -1;  // not kept in the corpus
    const common::MemorySource source(data, size);
    convert::Options options;
    options.title = "fuzz";
    options.bandRows = 7;  // small bands, so band boundaries are crossed often
    try {
        convert::convertDocument(source, outputPath(), options);
    } catch (const common::FormatError&) {
        // The expected outcome for most inputs.
    }
    return 0;
}
