#include "psd/PageReader.h"

#include <algorithm>

namespace psd {

namespace {

uint32_t chooseBandRows(const Header& h, size_t planeCount, uint32_t requested) {
    if (requested) return std::min(requested, h.height);
    constexpr uint64_t kBandBytes = 8u << 20;
    const uint64_t perRow = std::max<uint64_t>(1, h.rowBytes() * planeCount);
    return uint32_t(std::clamp<uint64_t>(kBandBytes / perRow, 1, h.height));
}

}  // namespace

PageReader::PageReader(const common::ByteSource& source, uint32_t bandRows, LayerPixels layerPixels)
    : doc_(readDocument(source, layerPixels)), plan_(planPage(doc_)) {
    decoder_ = std::make_unique<CompositeDecoder>(source, doc_.imageDataOffset, doc_.header);
    converter_ = std::make_unique<RowConverter>(plan_, doc_.header);
    channels_ = plan_.colorChannels;
    if (plan_.alphaChannel) channels_.push_back(*plan_.alphaChannel);

    const Header& h = doc_.header;
    band_ = chooseBandRows(h, channels_.size(), bandRows);
    planes_.assign(channels_.size(), std::vector<uint8_t>(band_ * h.rowBytes()));
    for (const auto& p : planes_) planePointers_.push_back(p.data());
    color_.resize(band_ * converter_->colorRowBytes());
    alpha_.resize(band_ * converter_->alphaRowBytes());
}

uint32_t PageReader::nextBand() {
    const Header& h = doc_.header;
    if (nextRow_ >= h.height) return 0;
    const uint32_t rows = std::min(band_, h.height - nextRow_);
    for (size_t i = 0; i < channels_.size(); ++i)
        decoder_->decodeRows(channels_[i], nextRow_, rows, planes_[i].data());
    converter_->convert(planePointers_, rows, color_.data(), plan_.spec.hasAlpha ? alpha_.data() : nullptr);
    nextRow_ += rows;
    return rows;
}

}  // namespace psd
