#pragma once
// The PNG "Up" filter (PDF /Predictor 12): each row becomes a filter-type byte (2) followed by
// its byte-wise difference to the row above. Smooth images turn into runs of small values that
// deflate compresses well, and the filter costs one subtraction per byte. It works on bytes,
// so 16-bit samples need nothing special.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdf {

// Filters `rowCount` rows of `rowBytes` into `out` (rowCount * (rowBytes + 1) bytes), the first
// against `above` (the row before them; null for the first row of the image).
void upFilterRows(const uint8_t* above, const uint8_t* rows, size_t rowCount, size_t rowBytes,
                  uint8_t* out);

class PngUpFilter {
public:
    explicit PngUpFilter(size_t rowBytes);

    size_t rowBytes() const { return rowBytes_; }
    size_t filteredRowBytes() const { return rowBytes_ + 1; }
    // Filters `rowCount` consecutive rows into `out` (rowCount * filteredRowBytes() bytes).
    // Rows continue from the previous call: the first row of the image is compared to zeros.
    void filterRows(const uint8_t* rows, size_t rowCount, uint8_t* out);

private:
    size_t rowBytes_;
    std::vector<uint8_t> previous_;
};

}  // namespace pdf
