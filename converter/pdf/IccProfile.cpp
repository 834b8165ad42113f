#include "pdf/IccProfile.h"

#include <cstring>

namespace pdf {
namespace {

constexpr size_t kHeaderSize = 128;

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

IccColorSpace iccDataColorSpace(const std::vector<uint8_t>& profile) {
    if (profile.size() < kHeaderSize) return IccColorSpace::Unknown;
    const uint8_t* h = profile.data();
    const uint32_t declaredSize = bigEndian32(h);
    if (declaredSize < kHeaderSize || declaredSize > profile.size()) return IccColorSpace::Unknown;
    if (std::memcmp(h + 36, "acsp", 4) != 0) return IccColorSpace::Unknown;
    // A profile without tags, or with tags pointing past its end, is damaged: viewers would
    // reject it, so it is better left out.
    if (declaredSize < kHeaderSize + 4) return IccColorSpace::Unknown;
    const uint32_t tagCount = bigEndian32(h + kHeaderSize);
    if (tagCount == 0 || tagCount > (declaredSize - kHeaderSize - 4) / 12) return IccColorSpace::Unknown;
    for (uint32_t i = 0; i < tagCount; ++i) {
        const uint8_t* entry = h + kHeaderSize + 4 + 12 * i;
        const uint64_t offset = bigEndian32(entry + 4);
        const uint64_t size = bigEndian32(entry + 8);
        if (offset + size > declaredSize) return IccColorSpace::Unknown;
    }
    const uint8_t* space = h + 16;
    if (std::memcmp(space, "GRAY", 4) == 0) return IccColorSpace::Gray;
    if (std::memcmp(space, "RGB ", 4) == 0) return IccColorSpace::RGB;
    if (std::memcmp(space, "CMYK", 4) == 0) return IccColorSpace::CMYK;
    if (std::memcmp(space, "Lab ", 4) == 0) return IccColorSpace::Lab;
    return IccColorSpace::Unknown;
}

int iccComponentCount(IccColorSpace space) {
    switch (space) {
    case IccColorSpace::Gray: return 1;
    case IccColorSpace::RGB: return 3;
    case IccColorSpace::CMYK: return 4;
    case IccColorSpace::Lab: return 3;
    case IccColorSpace::Unknown: return 0;
    }
    return 0;
}

}  // namespace pdf
