#include "common/DisplayCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace common {

namespace {

double srgbCurve(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

// The curve sampled at 65536 even steps of linear light; between samples it is interpolated,
// which stays within a hundredth of a 16-bit code of the exact curve and is many times
// faster than a power function per sample.
constexpr int kCurveSteps = 65536;
const std::vector<float>& curveTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(kCurveSteps + 1);
        for (int i = 0; i <= kCurveSteps; ++i) t[i] = float(srgbCurve(double(i) / kCurveSteps) * 65535.0);
        return t;
    }();
    return table;
}

}  // namespace

uint16_t linearToDisplay16(float linear) {
    static const std::vector<float>& table = curveTable();
    if (!(linear > 0.0f)) return 0;
    if (linear >= 1.0f) return 65535;
    const float position = linear * kCurveSteps;
    const int i = int(position);
    const float value = table[i] + (table[i + 1] - table[i]) * (position - float(i));
    return uint16_t(std::lround(std::clamp(value, 0.0f, 65535.0f)));
}

}  // namespace common
