#include "pdf/PngUpFilter.h"

#include <cstring>

namespace pdf {

namespace {
constexpr uint8_t kUpFilterType = 2;
}

void upFilterRows(const uint8_t* above, const uint8_t* rows, size_t rowCount, size_t rowBytes,
                  uint8_t* out) {
    for (size_t r = 0; r < rowCount; ++r) {
        const uint8_t* __restrict row = rows + r * rowBytes;
        uint8_t* __restrict dst = out + r * (rowBytes + 1);
        *dst++ = kUpFilterType;
        if (above) {
            const uint8_t* __restrict up = above;
            for (size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<uint8_t>(row[i] - up[i]);
        } else {
            std::memcpy(dst, row, rowBytes);  // the row above the image counts as zeros
        }
        above = row;
    }
}

PngUpFilter::PngUpFilter(size_t rowBytes) : rowBytes_(rowBytes), previous_(rowBytes, 0) {}

void PngUpFilter::filterRows(const uint8_t* rows, size_t rowCount, uint8_t* out) {
    if (rowCount == 0) return;
    upFilterRows(previous_.data(), rows, rowCount, rowBytes_, out);
    std::memcpy(previous_.data(), rows + (rowCount - 1) * rowBytes_, rowBytes_);
}

}  // namespace pdf
