#include "ZlibReference.h"

#include <stdexcept>
#include <zlib.h>

namespace reference {

std::optional<std::vector<uint8_t>> zlibInflate(const std::vector<uint8_t>& stream, size_t expectedSize) {
    std::vector<uint8_t> out(expectedSize + 1);
    uLongf outSize = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &outSize, stream.data(), static_cast<uLong>(stream.size())) != Z_OK)
        return std::nullopt;
    out.resize(outSize);
    return out;
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& data, int level) {
    std::vector<uint8_t> stream(compressBound(static_cast<uLong>(data.size())));
    uLongf size = static_cast<uLongf>(stream.size());
    if (compress2(stream.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("zlib compress2 failed");
    stream.resize(size);
    return stream;
}

}  // namespace reference
