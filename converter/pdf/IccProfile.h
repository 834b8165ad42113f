#pragma once
// What the header of an ICC profile says about the colours it describes. A profile is embedded
// only when its data colour space is the one of the image samples; a mismatched profile (an RGB
// profile left on a CMYK document) would make viewers reject the file or show wrong colours.

#include <cstdint>
#include <vector>

namespace pdf {

enum class IccColorSpace { Unknown, Gray, RGB, CMYK, Lab };

// The data colour space of a profile, or Unknown when the header is missing or malformed
// (shorter than 128 bytes, a declared size beyond the data, no 'acsp' signature, no tags or
// tags reaching past the end).
IccColorSpace iccDataColorSpace(const std::vector<uint8_t>& profile);
// Samples per pixel of that colour space: 1, 3, 4, or 0 when Unknown.
int iccComponentCount(IccColorSpace space);

}  // namespace pdf
