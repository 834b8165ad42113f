#pragma once
// Turns decoded composite rows (one plane per channel, as stored) into the writer's rows:
// interleaved, un-inverted, un-matted, 32-bit float brought to 16-bit.

#include "convert/PagePlan.h"
#include "psd/PsdHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace convert {

class RowConverter {
public:
    RowConverter(const PagePlan& plan, const psd::Header& header);

    size_t colorRowBytes() const { return colorRowBytes_; }
    size_t alphaRowBytes() const { return alphaRowBytes_; }

    // `planes` holds `rows` rows of each channel of plan.colorChannels, then of the alpha
    // channel when there is one, each row header.rowBytes() long.
    void convert(const std::vector<const uint8_t*>& planes, uint32_t rows, uint8_t* color,
                 uint8_t* alpha) const;

private:
    template <typename Sample>
    void convertInteger(const std::vector<const uint8_t*>& planes, uint32_t rows, uint8_t* color,
                        uint8_t* alpha) const;
    void convertFloat(const std::vector<const uint8_t*>& planes, uint32_t rows, uint8_t* color,
                      uint8_t* alpha) const;

    const PagePlan& plan_;
    psd::Header header_;
    size_t colorRowBytes_ = 0;
    size_t alphaRowBytes_ = 0;
};

}  // namespace convert
