#include "pdf/PngUpFilter.h"

#include <cstring>

namespace pdf {

namespace {
constexpr uint8_t kUpFilterType = 2;
}

PngUpFilter::PngUpFilter(size_t rowBytes) : rowBytes_(rowBytes), previous_(rowBytes, 0) {}

void PngUpFilter::filterRows(const uint8_t* rows, size_t rowCount, uint8_t* out) {
    if (rowCount == 0) return;
    const uint8_t* above = previous_.data();
    for (size_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + r * rowBytes_;
        uint8_t* dst = out + r * (rowBytes_ + 1);
        dst[0] = kUpFilterType;
        ++dst;
        for (size_t i = 0; i < rowBytes_; ++i) dst[i] = static_cast<uint8_t>(row[i] - above[i]);
        above = row;
    }
    std::memcpy(previous_.data(), rows + (rowCount - 1) * rowBytes_, rowBytes_);
}

}  // namespace pdf
