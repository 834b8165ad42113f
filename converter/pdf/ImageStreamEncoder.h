#pragma once
// Turns rows of samples into the bytes of a FlateDecode image stream, optionally through the
// PNG Up predictor, handing compressed bytes to a sink as they are produced.

#include "deflate/Deflate.h"
#include "pdf/PngUpFilter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pdf {

class ImageStreamEncoder {
public:
    ImageStreamEncoder(size_t rowBytes, bool predict, int level, unsigned threads,
                       deflate::ByteSink sink);

    void writeRows(const uint8_t* rows, size_t rowCount);
    void finish();
    uint64_t compressedSize() const { return compressor_.bytesOut(); }

private:
    size_t rowBytes_;
    std::optional<PngUpFilter> filter_;
    std::vector<uint8_t> scratch_;  // filtered rows, a bounded number at a time
    size_t scratchRows_ = 0;
    deflate::ZlibCompressor compressor_;
};

}  // namespace pdf
