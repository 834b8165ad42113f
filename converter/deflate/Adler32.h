#pragma once
// Joining Adler-32 checksums: a zlib stream made of pieces compressed on different threads
// needs the checksum of all its input, and each thread only sees its own piece.

#include <cstdint>

namespace deflate {

// The Adler-32 of A followed by B, from adler32(A), adler32(B) and B's length.
inline uint32_t adler32Combine(uint32_t first, uint32_t second, uint64_t secondSize) {
    constexpr uint32_t kBase = 65521;
    const uint32_t rem = uint32_t(secondSize % kBase);
    uint32_t sum1 = first & 0xffff;
    uint32_t sum2 = uint32_t((uint64_t(rem) * sum1) % kBase);
    sum1 += (second & 0xffff) + kBase - 1;
    sum2 += (first >> 16) + (second >> 16) + kBase - rem;
    if (sum1 >= kBase) sum1 -= kBase;
    if (sum1 >= kBase) sum1 -= kBase;
    if (sum2 >= uint32_t(kBase) << 1) sum2 -= uint32_t(kBase) << 1;
    if (sum2 >= kBase) sum2 -= kBase;
    return sum1 | (sum2 << 16);
}

}  // namespace deflate
