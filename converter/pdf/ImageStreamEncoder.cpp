#include "pdf/ImageStreamEncoder.h"

#include <algorithm>

namespace pdf {

namespace {
// Rows are filtered through a buffer of about this size, so a band of any height costs no
// more memory than this.
constexpr size_t kScratchBytes = size_t(1) << 20;
}

ImageStreamEncoder::ImageStreamEncoder(size_t rowBytes, bool predict, int level, unsigned threads,
                                       deflate::ByteSink sink)
    : rowBytes_(rowBytes), compressor_(level, std::move(sink), threads) {
    if (predict) {
        filter_.emplace(rowBytes);
        scratchRows_ = std::max<size_t>(1, kScratchBytes / filter_->filteredRowBytes());
        scratch_.resize(scratchRows_ * filter_->filteredRowBytes());
    }
}

void ImageStreamEncoder::writeRows(const uint8_t* rows, size_t rowCount) {
    if (!filter_) {
        compressor_.write(rows, rowCount * rowBytes_);
        return;
    }
    while (rowCount > 0) {
        const size_t n = std::min(rowCount, scratchRows_);
        filter_->filterRows(rows, n, scratch_.data());
        compressor_.write(scratch_.data(), n * filter_->filteredRowBytes());
        rows += n * rowBytes_;
        rowCount -= n;
    }
}

void ImageStreamEncoder::finish() { compressor_.finish(); }

}  // namespace pdf
