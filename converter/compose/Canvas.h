#pragma once
// An image being painted: colour (interleaved, 0..1 as stored, not premultiplied) and
// coverage, over the whole document or over one layer's rectangle.

#include "psd/LayerRecord.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace compose {

using psd::Rect;

struct Canvas {
    Rect rect;  // in document coordinates
    int channels = 3;
    std::vector<float> color;
    std::vector<float> alpha;

    Canvas() = default;
    Canvas(const Rect& r, int ch)
        : rect(r), channels(ch),
          color(size_t(r.width()) * size_t(r.height()) * size_t(ch), 1.0f),
          alpha(size_t(r.width()) * size_t(r.height()), 0.0f) {}
    size_t width() const { return size_t(rect.width()); }
    size_t height() const { return size_t(rect.height()); }
};

inline Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
    if (r.empty()) r = Rect{};
    return r;
}

}  // namespace compose
