#pragma once
// The one rule for how many rows of an image are handled at a time: as many as fit in a
// target number of bytes, at least one, at most the whole image. Each stage names its own
// target (what one of its rows costs differs), never its own rule.

#include <algorithm>
#include <cstdint>

namespace common {

// Rows of the composite or of the page decoded, converted and compressed at a time.
constexpr uint64_t kPageBandBytes = uint64_t(2) << 20;
// Rows of the layers painted at a time, in the painter's floating-point canvas.
constexpr uint64_t kPaintBandBytes = uint64_t(16) << 20;

inline uint32_t bandRows(uint64_t bytesPerRow, uint32_t height, uint64_t targetBytes) {
    const uint64_t rows = targetBytes / std::max<uint64_t>(1, bytesPerRow);
    return uint32_t(std::clamp<uint64_t>(rows, 1, std::max<uint32_t>(1, height)));
}

}  // namespace common
