#include "psd/PackBits.h"

#include <cstring>

namespace psd {

bool unpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    size_t i = 0, o = 0;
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
