#pragma once
// Spelling of PDF values: numbers, strings, dates.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// A real number without exponent, at most 4 decimals, locale independent: 595.2756, 72, -0.5.
std::string formatNumber(double value);
// (bytes) with ( ) \ escaped and bytes outside printable ASCII written as octal escapes.
std::string literalString(std::string_view bytes);
// <0A1B...>
std::string hexString(const uint8_t* data, size_t size);
// A text string (document information) from UTF-8: a literal when plain ASCII, otherwise
// UTF-16BE with a byte order mark. Malformed UTF-8 becomes U+FFFD.
std::string textString(std::string_view utf8);
// D:YYYYMMDDHHmmSS+00'00' for a moment in seconds since 1970 UTC.
std::string pdfDate(int64_t unixSeconds);

}  // namespace pdf
