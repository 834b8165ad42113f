#include "convert/RowConverter.h"

#include "common/DisplayCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace convert {

using common::linearToDisplay16;
using psd::Header;

namespace {

struct U8 {
    using Value = uint32_t;
    static constexpr uint32_t max = 255;
    static constexpr uint32_t middle = 128;
    static uint32_t load(const uint8_t* p, size_t i) { return p[i]; }
    static void store(uint8_t* p, size_t i, uint32_t v) { p[i] = uint8_t(v); }
};

struct U16 {
    using Value = uint32_t;
    static constexpr uint32_t max = 65535;
    static constexpr uint32_t middle = 32768;
    static uint32_t load(const uint8_t* p, size_t i) { return uint32_t(p[2 * i]) << 8 | p[2 * i + 1]; }
    static void store(uint8_t* p, size_t i, uint32_t v) {
        p[2 * i] = uint8_t(v >> 8);
        p[2 * i + 1] = uint8_t(v);
    }
};

float loadFloat(const uint8_t* p, size_t i) {
    const uint32_t bits = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 |
                          uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    float f;
    std::memcpy(&f, &bits, 4);
    return std::isfinite(f) ? f : 0.0f;
}

// Photoshop stores a semi-transparent merged pixel blended over white:
// stored = colour * a + white * (1 - a). This recovers the colour.
int64_t unmatte(int64_t stored, int64_t a, int64_t max, int64_t white) {
    if (a <= 0 || a >= max) return stored;
    const int64_t num = (stored - white) * max;
    const int64_t delta = num >= 0 ? (num + a / 2) / a : -((-num + a / 2) / a);
    return std::clamp<int64_t>(white + delta, 0, max);
}

}  // namespace

RowConverter::RowConverter(const PagePlan& plan, const Header& header) : plan_(plan), header_(header) {
    const size_t width = header.width;
    const int bpc = plan.spec.bitsPerComponent;
    colorRowBytes_ = (width * plan.spec.components * bpc + 7) / 8;
    alphaRowBytes_ = plan.spec.hasAlpha ? (width * bpc + 7) / 8 : 0;
}

template <typename Sample>
void RowConverter::convertInteger(const std::vector<const uint8_t*>& planes, uint32_t rows, uint8_t* color,
                                  uint8_t* alpha) const {
    const size_t width = header_.width;
    const size_t rowBytes = header_.rowBytes();
    const size_t n = plan_.colorChannels.size();
    const uint8_t* alphaPlane = plan_.alphaChannel ? planes[n] : nullptr;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* out = color + y * colorRowBytes_;
        for (size_t c = 0; c < n; ++c) {
            const uint8_t* in = planes[c] + y * rowBytes;
            const uint32_t white = plan_.whiteAtMiddle[c] ? Sample::middle : Sample::max;
            for (size_t x = 0; x < width; ++x) {
                uint32_t v = Sample::load(in, x);
                if (alphaPlane) {
                    const uint32_t a = Sample::load(alphaPlane + y * rowBytes, x);
                    v = uint32_t(unmatte(v, a, Sample::max, white));
                }
                if (plan_.invert) v = Sample::max - v;
                Sample::store(out, x * n + c, v);
            }
        }
        if (alphaPlane) std::memcpy(alpha + y * alphaRowBytes_, alphaPlane + y * rowBytes, alphaRowBytes_);
        if (plan_.transparentIndex) {
            const uint8_t* in = planes[0] + y * rowBytes;
            for (size_t x = 0; x < width; ++x) alpha[y * alphaRowBytes_ + x] = in[x] == *plan_.transparentIndex ? 0 : 255;
        }
    }
}

void RowConverter::convertFloat(const std::vector<const uint8_t*>& planes, uint32_t rows, uint8_t* color,
                                uint8_t* alpha) const {
    const size_t width = header_.width;
    const size_t rowBytes = header_.rowBytes();
    const size_t n = plan_.colorChannels.size();
    const uint8_t* alphaPlane = plan_.alphaChannel ? planes[n] : nullptr;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* out = color + y * colorRowBytes_;
        for (size_t x = 0; x < width; ++x) {
            const float a = alphaPlane ? std::clamp(loadFloat(alphaPlane + y * rowBytes, x), 0.0f, 1.0f) : 1.0f;
            for (size_t c = 0; c < n; ++c) {
                float v = loadFloat(planes[c] + y * rowBytes, x);
                if (a > 0.0f && a < 1.0f) v = 1.0f + (v - 1.0f) / a;  // white matting, in linear light
                U16::store(out, x * n + c, linearToDisplay16(v));
            }
            if (alphaPlane) U16::store(alpha + y * alphaRowBytes_, x, uint16_t(std::lround(a * 65535.0f)));
        }
    }
}

void RowConverter::convert(const std::vector<const uint8_t*>& planes, uint32_t rows, uint8_t* color,
                           uint8_t* alpha) const {
    switch (header_.depth) {
    case 1:
        // Bitmap: one plane, already packed most significant bit first; only the sense of a
        // set bit differs (black in Photoshop, white in PDF's DeviceGray).
        // The bits after the last pixel of a row are left clear.
        for (uint32_t y = 0; y < rows; ++y) {
            uint8_t* out = color + y * colorRowBytes_;
            for (size_t i = 0; i < colorRowBytes_; ++i) out[i] = uint8_t(~planes[0][y * header_.rowBytes() + i]);
            if (const unsigned spare = unsigned(colorRowBytes_ * 8 - header_.width))
                out[colorRowBytes_ - 1] &= uint8_t(0xff << spare);
        }
        break;
    case 8: convertInteger<U8>(planes, rows, color, alpha); break;
    case 16: convertInteger<U16>(planes, rows, color, alpha); break;
    case 32: convertFloat(planes, rows, color, alpha); break;
    }
}

}  // namespace convert
