#pragma once
// "Blend If" ranges of a layer: how much of the layer shows by the lightness of its own pixel
// and of the pixel below, for the composite gray and each channel.

#include <cstdint>
#include <vector>

namespace compose {

class BlendRanges {
public:
    // `data` as stored in the layer record: for the gray composite and then each channel, a
    // source and a destination range of four bytes (black low, black high, white low, white high).
    BlendRanges(const std::vector<uint8_t>& data, int channels);
    bool active() const { return active_; }
    // 0..1: how much of the source pixel `s` shows over the backdrop pixel `b`.
    float weight(const float* s, const float* b) const;

private:
    struct Range {
        float blackLow = 0, blackHigh = 0, whiteLow = 1, whiteHigh = 1;
        bool full() const { return blackHigh <= 0 && whiteLow >= 1; }
        float at(float v) const;
    };
    int channels_;
    bool active_ = false;
    std::vector<Range> source_, backdrop_;  // [0] gray, then one per channel
};

}  // namespace compose
