#pragma once
// PackBits run-length decoding, as used for the rows of Photoshop images.

#include <cstddef>
#include <cstdint>

namespace psd {

// Decodes `in` into exactly `outSize` bytes. Returns false when the data would write past
// the end of the row or ends before the row is full (a damaged row).
bool unpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

}  // namespace psd
