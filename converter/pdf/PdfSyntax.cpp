#include "pdf/PdfSyntax.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace pdf {
namespace {

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    constexpr uint32_t kReplacement = 0xFFFD;
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<uint8_t>(s[i]);
        int length = 0;
        uint32_t cp = 0;
        uint32_t minimum = 0;
        if (b0 < 0x80) { out.push_back(b0); ++i; continue; }
        if ((b0 & 0xE0) == 0xC0) { length = 2; cp = b0 & 0x1F; minimum = 0x80; }
        else if ((b0 & 0xF0) == 0xE0) { length = 3; cp = b0 & 0x0F; minimum = 0x800; }
        else if ((b0 & 0xF8) == 0xF0) { length = 4; cp = b0 & 0x07; minimum = 0x10000; }
        else { out.push_back(kReplacement); ++i; continue; }
        int taken = 1;
        bool valid = i + length <= s.size();
        for (; valid && taken < length; ++taken) {
            const auto b = static_cast<uint8_t>(s[i + taken]);
            if ((b & 0xC0) != 0x80) { valid = false; break; }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i += std::max(taken, 1);
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

}  // namespace

std::string formatNumber(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("a PDF number must be finite");
    const double rounded = std::round(value * 10000.0) / 10000.0;
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 4);
    if (ec != std::errc()) throw std::invalid_argument("number out of range for PDF");
    std::string s(buf, end);
    const size_t dot = s.find('.');
    if (dot != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string literalString(std::string_view bytes) {
    std::string out = "(";
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b >= 0x7F) {
            const char octal[] = {'\\', char('0' + (b >> 6)), char('0' + ((b >> 3) & 7)),
                                  char('0' + (b & 7))};
            out.append(octal, 4);
        } else {
            out += c;
        }
    }
    out += ')';
    return out;
}

std::string hexString(const uint8_t* data, size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2 + 2);
    out += '<';
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    out += '>';
    return out;
}

std::string textString(std::string_view utf8) {
    bool ascii = true;
    for (const char c : utf8) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (ascii) return literalString(utf8);

    std::vector<uint8_t> utf16 = {0xFE, 0xFF};
    auto put = [&utf16](uint32_t unit) {
        utf16.push_back(static_cast<uint8_t>(unit >> 8));
        utf16.push_back(static_cast<uint8_t>(unit & 0xFF));
    };
    for (uint32_t cp : decodeUtf8(utf8)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 | (cp >> 10));
            put(0xDC00 | (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return hexString(utf16.data(), utf16.size());
}

std::string pdfDate(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) throw std::invalid_argument("date out of range");
    char buf[40];
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d+00'00'", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace pdf
