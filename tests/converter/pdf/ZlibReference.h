#pragma once
// zlib as an independent reference for the deflate backends. Kept apart because zlib's
// function deflate() collides with the converter's namespace deflate.

#include <cstdint>
#include <optional>
#include <vector>

namespace reference {

// Inflates a complete zlib stream; nullopt when zlib rejects it.
std::optional<std::vector<uint8_t>> zlibInflate(const std::vector<uint8_t>& stream, size_t expectedSize);
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& data, int level);

}  // namespace reference
