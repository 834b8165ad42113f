#pragma once
// Small but complete ICC profiles made for the tests: a gray gamma curve, an RGB
// matrix/curve profile and a CMYK profile with a tiny lookup table. Colour management
// (lcms in poppler) accepts them, so a rendering shows whether the embedded profile works.

#include <cstdint>
#include <string>
#include <vector>

namespace pdftest {

std::vector<uint8_t> grayProfile();
std::vector<uint8_t> rgbProfile();
std::vector<uint8_t> cmykProfile();
// A well formed header and nothing usable: declares `space` ("RGB ", "XYZ ", ...).
std::vector<uint8_t> headerOnlyProfile(const std::string& space);

}  // namespace pdftest
