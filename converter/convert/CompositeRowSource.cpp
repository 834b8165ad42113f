#include "convert/CompositeRowSource.h"

namespace convert {

CompositeRowSource::CompositeRowSource(const common::ByteSource& source, const psd::Document& doc,
                                       const PagePlan& plan)
    : decoder_(source, doc.imageDataOffset, doc.header), converter_(plan, doc.header),
      channels_(plan.colorChannels), planeRowBytes_(doc.header.rowBytes()) {
    if (plan.alphaChannel) channels_.push_back(*plan.alphaChannel);
}

void CompositeRowSource::readRows(uint32_t firstRow, uint32_t rowCount, uint8_t* color,
                                  uint8_t* alpha) const {
    // Kept per thread: the writer's threads ask for one band after another.
    thread_local std::vector<uint8_t> planes;
    thread_local std::vector<const uint8_t*> pointers;
    const size_t planeBytes = size_t(rowCount) * planeRowBytes_;
    planes.resize(planeBytes * channels_.size());
    pointers.clear();
    for (size_t i = 0; i < channels_.size(); ++i) {
        uint8_t* plane = planes.data() + i * planeBytes;
        decoder_.decodeRows(channels_[i], firstRow, rowCount, plane);
        pointers.push_back(plane);
    }
    converter_.convert(pointers, rowCount, color, alpha);
}

}  // namespace convert
