#include "compose/BlendRanges.h"

#include "compose/BlendModes.h"

#include <algorithm>

namespace compose {

float BlendRanges::Range::at(float v) const {
    if (v < blackLow || v > whiteHigh) return 0.0f;
    if (v < blackHigh) return blackHigh > blackLow ? (v - blackLow) / (blackHigh - blackLow) : 1.0f;
    if (v > whiteLow) return whiteHigh > whiteLow ? (whiteHigh - v) / (whiteHigh - whiteLow) : 1.0f;
    return 1.0f;
}

BlendRanges::BlendRanges(const std::vector<uint8_t>& data, int channels) : channels_(channels) {
    for (size_t i = 0; i + 8 <= data.size() && source_.size() <= size_t(channels); i += 8) {
        Range s{data[i] / 255.0f, data[i + 1] / 255.0f, data[i + 2] / 255.0f, data[i + 3] / 255.0f};
        Range b{data[i + 4] / 255.0f, data[i + 5] / 255.0f, data[i + 6] / 255.0f, data[i + 7] / 255.0f};
        active_ = active_ || !s.full() || !b.full();
        source_.push_back(s);
        backdrop_.push_back(b);
    }
}

float BlendRanges::weight(const float* s, const float* b) const {
    float w = 1.0f;
    for (size_t i = 0; i < source_.size(); ++i) {
        float sv, bv;
        if (i == 0) {
            sv = channels_ >= 3 ? luminosity(s) : s[0];
            bv = channels_ >= 3 ? luminosity(b) : b[0];
        } else {
            sv = s[i - 1];
            bv = b[i - 1];
        }
        w *= source_[i].at(sv) * backdrop_[i].at(bv);
        if (w <= 0.0f) return 0.0f;
    }
    return w;
}

}  // namespace compose
