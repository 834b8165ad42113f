#include "psd/PackBits.h"

#include <cstring>

namespace psd {

bool unpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    size_t i = 0, o = 0;
    // Photographs pack into runs of a few bytes each, so the cost is per run. While the longest
    // run (128 bytes) plus 15 fits in both buffers, runs are copied in fixed 16-byte steps that
    // may write past the run (the next runs overwrite that), with no length-dependent calls.
    constexpr size_t kStep = 16, kLongestRun = 128;
    while (o + kLongestRun + kStep <= outSize && i + 1 + kLongestRun + kStep <= inSize) {
        const int n = static_cast<int8_t>(in[i++]);
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            for (size_t k = 0; k < count; k += kStep) std::memcpy(out + o + k, in + i + k, kStep);
            i += count;
            o += count;
        } else if (n != -128) {
            const size_t count = size_t(1 - n);
            uint8_t value[kStep];
            std::memset(value, in[i++], kStep);
            for (size_t k = 0; k < count; k += kStep) std::memcpy(out + o + k, value, kStep);
            o += count;
        }
    }
    while (o < outSize) {
        if (i >= inSize) return false;
        const int n = static_cast<int8_t>(in[i++]);
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            if (count > inSize - i || count > outSize - o) return false;
            std::memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (n != -128) {  // -128 is a no-op
            const size_t count = size_t(1 - n);
            if (i >= inSize || count > outSize - o) return false;
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    // Trailing no-op bytes or padding after a full row are harmless.
    return true;
}

}  // namespace psd
