#pragma once
// The one compression interface of the converter; the backend is chosen at build time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace deflate {

// Compresses `size` bytes into a complete zlib stream (RFC 1950), as PDF's FlateDecode expects.
std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level);
// Inflates a zlib stream into exactly `expectedSize` bytes; returns false when the stream is
// malformed or does not produce exactly that many bytes.
bool zlibDecompress(const uint8_t* data, size_t size, uint8_t* out, size_t expectedSize);
// The backend's name, for --version.
const char* backendName();

}  // namespace deflate
