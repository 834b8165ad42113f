#pragma once
// Reads a document's page image band by band, in the writer's row format. Holds only one
// band of decoded rows, so memory stays bounded whatever the size of the document.

#include "common/ByteSource.h"
#include "psd/CompositeDecoder.h"
#include "psd/PagePlan.h"
#include "psd/PsdDocument.h"
#include "psd/RowConverter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace psd {

class PageReader {
public:
    // Reads and checks the document's structure; throws FormatError.
    // `bandRows` 0 picks a band of a few megabytes.
    explicit PageReader(const common::ByteSource& source, uint32_t bandRows = 0,
                        LayerPixels layerPixels = LayerPixels::Skip);

    const Document& document() const { return doc_; }
    const PagePlan& plan() const { return plan_; }
    size_t colorRowBytes() const { return converter_->colorRowBytes(); }
    size_t alphaRowBytes() const { return converter_->alphaRowBytes(); }
    uint32_t bandRows() const { return band_; }

    // Decodes the next band. Returns the number of rows (0 at the end); the rows stay valid
    // until the next call.
    uint32_t nextBand();
    const uint8_t* color() const { return color_.data(); }
    const uint8_t* alpha() const { return plan_.spec.hasAlpha ? alpha_.data() : nullptr; }

private:
    Document doc_;
    PagePlan plan_;
    std::unique_ptr<CompositeDecoder> decoder_;
    std::unique_ptr<RowConverter> converter_;
    std::vector<unsigned> channels_;
    uint32_t band_ = 1;
    uint32_t nextRow_ = 0;
    std::vector<std::vector<uint8_t>> planes_;
    std::vector<const uint8_t*> planePointers_;
    std::vector<uint8_t> color_;
    std::vector<uint8_t> alpha_;
};

}  // namespace psd
