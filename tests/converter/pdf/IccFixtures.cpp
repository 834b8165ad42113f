/*
 * Builds small ICC version 2.1 profiles in memory, byte for byte. Helpers write big-endian
 * integers, fixed-point numbers and text. The tag builders (xyz, gammaCurve, description, text,
 * lut8) each return one tag element padded to a multiple of four bytes. assemble lays out the
 * 128-byte header, the tag table and the tag data, then patches the total size into the first four
 * bytes. The public functions pick device class, colour space, connection space and tags, and pass
 * them to assemble; the same white point fills the header illuminant and every wtpt tag.
 */
#include "IccFixtures.h"

#include <cmath>
#include <cstring>

namespace pdftest {
namespace {

// One tag-table entry: the signature is copied as exactly four bytes, and data becomes that tag's
// element after the table.
struct Tag {
    std::string signature;
    std::vector<uint8_t> data;
};

// Writes the most significant byte first, as ICC requires: 0x01020304 becomes 01 02 03 04.
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}
void putText(std::vector<uint8_t>& v, const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
// Rounds to the nearest 1/65536 and keeps the two's complement bits, so 1.0 becomes 0x00010000 and
// -1.0 becomes 0xFFFF0000.
void putFixed(std::vector<uint8_t>& v, double x) {  // s15Fixed16Number
    put32(v, static_cast<uint32_t>(static_cast<int32_t>(std::lround(x * 65536.0))));
}

// XYZType: type signature, four reserved zero bytes, then three s15Fixed16 numbers, 20 bytes in
// all.
std::vector<uint8_t> xyz(double x, double y, double z) {
    std::vector<uint8_t> v;
    putText(v, "XYZ ");
    put32(v, 0);
    putFixed(v, x);
    putFixed(v, y);
    putFixed(v, z);
    return v;
}

// curveType with a single entry, which is read as a gamma: 2.2 × 256 = 563.2 rounds to 563
// (0x0233); 14 bytes plus two of padding make 16.
std::vector<uint8_t> gammaCurve(double gamma) {
    std::vector<uint8_t> v;
    putText(v, "curv");
    put32(v, 0);
    put32(v, 1);
    put16(v, static_cast<uint16_t>(std::lround(gamma * 256.0)));  // u8Fixed8Number
    v.resize(v.size() + 2);  // pad to 4 bytes
    return v;
}

// textDescriptionType: the ASCII count includes the terminating zero, the Unicode and ScriptCode
// parts are empty, and 67 zero bytes fill the fixed ScriptCode area. For "Test CMYK" that is 8 + 4
// + 10 + 8 + 3 + 67 = 100 bytes, already a multiple of four.
std::vector<uint8_t> description(const std::string& ascii) {
    std::vector<uint8_t> v;
    putText(v, "desc");
    put32(v, 0);
    put32(v, static_cast<uint32_t>(ascii.size() + 1));
    putText(v, ascii);
    v.push_back(0);
    put32(v, 0);  // Unicode language
    put32(v, 0);  // Unicode count
    put16(v, 0);  // ScriptCode code
    v.push_back(0);  // ScriptCode count
    v.resize(v.size() + 67);
    while (v.size() % 4) v.push_back(0);
    return v;
}

// textType: the string and a zero byte, then zeros up to a multiple of four.
std::vector<uint8_t> text(const std::string& ascii) {
    std::vector<uint8_t> v;
    putText(v, "text");
    put32(v, 0);
    putText(v, ascii);
    v.push_back(0);
    while (v.size() % 4) v.push_back(0);
    return v;
}

// Each signature passed here must have four characters, because set copies exactly four bytes.
std::vector<uint8_t> assemble(const char* deviceClass, const char* space, const char* pcs,
                              const std::vector<Tag>& tags) {
    std::vector<uint8_t> p(128, 0);
    auto set = [&p](size_t at, const char* four) { std::memcpy(p.data() + at, four, 4); };
    p[8] = 0x02;
    p[9] = 0x10;  // version 2.1
    set(12, deviceClass);
    set(16, space);
    set(20, pcs);
    p[24] = 0x07; p[25] = 0xEA; p[27] = 1; p[29] = 1;  // 2026-01-01
    set(36, "acsp");
    std::vector<uint8_t> illuminant = xyz(0.9642, 1.0, 0.8249);
    // The illuminant field takes the three numbers of an XYZType without its 8-byte prefix, so it
    // equals the wtpt tags.
    std::memcpy(p.data() + 68, illuminant.data() + 8, 12);

    // The tag count starts the tag table right after the 128-byte header.
    put32(p, static_cast<uint32_t>(tags.size()));
    // Tag data begins after the count and one 12-byte entry per tag: four tags give 128 + 4 + 48 =
    // 180. Every builder pads to four bytes, so each later offset stays aligned too.
    size_t offset = 128 + 4 + 12 * tags.size();
    std::vector<uint8_t> data;
    for (const Tag& t : tags) {
        putText(p, t.signature);
        put32(p, static_cast<uint32_t>(offset + data.size()));
        put32(p, static_cast<uint32_t>(t.data.size()));
        // Tags with equal data, such as the three TRC tags, still get separate copies at separate
        // offsets.
        data.insert(data.end(), t.data.begin(), t.data.end());
    }
    p.insert(p.end(), data.begin(), data.end());
    const uint32_t size = static_cast<uint32_t>(p.size());
    // The size is known only after all tag data is appended, so it is patched into bytes 0–3 last.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    return p;
}

// lut8Type with identity curves around a grid of 2 points per input, filled by `corner`,
// which gets the grid corner (one bit per input channel) and writes the outputs.
template <typename Corner>
std::vector<uint8_t> lut8(int inputs, int outputs, Corner corner) {
    std::vector<uint8_t> lut;
    putText(lut, "mft1");
    put32(lut, 0);
    lut.push_back(static_cast<uint8_t>(inputs));
    lut.push_back(static_cast<uint8_t>(outputs));
    lut.push_back(2);  // grid points per dimension
    lut.push_back(0);
    // The 3×3 matrix is the identity: entries 0, 4 and 8 are 1.0.
    for (int i = 0; i < 9; ++i) putFixed(lut, i % 4 == 0 ? 1.0 : 0.0);
    for (int c = 0; c < inputs; ++c)
        for (int i = 0; i < 256; ++i) lut.push_back(static_cast<uint8_t>(i));
    for (int index = 0; index < (1 << inputs); ++index) {
        std::vector<int> bits(inputs);
        // Channel 0 takes the most significant bit: with four inputs, index 5 (0101) gives bits
        // {0,1,0,1}, so the last input varies fastest.
        for (int c = 0; c < inputs; ++c) bits[c] = (index >> (inputs - 1 - c)) & 1;
        std::vector<uint8_t> out(outputs);
        corner(bits, out);
        lut.insert(lut.end(), out.begin(), out.end());
    }
    for (int c = 0; c < outputs; ++c)
        for (int i = 0; i < 256; ++i) lut.push_back(static_cast<uint8_t>(i));
    while (lut.size() % 4) lut.push_back(0);
    return lut;
}

}  // namespace

std::vector<uint8_t> grayProfile() {
    return assemble("mntr", "GRAY", "XYZ ",
                    {{"desc", description("Test gray gamma 2.2")},
                     {"cprt", text("Made for the Velloran tests")},
                     {"wtpt", xyz(0.9642, 1.0, 0.8249)},
                     {"kTRC", gammaCurve(2.2)}});
}

std::vector<uint8_t> rgbProfile() {
    // One curve serves all three channels; assemble copies it into each tag.
    const std::vector<uint8_t> curve = gammaCurve(2.2);
    return assemble("mntr", "RGB ", "XYZ ",
                    {{"desc", description("Test RGB gamma 2.2")},
                     {"cprt", text("Made for the Velloran tests")},
                     {"wtpt", xyz(0.9642, 1.0, 0.8249)},
                     {"rXYZ", xyz(0.4361, 0.2225, 0.0139)},
                     {"gXYZ", xyz(0.3851, 0.7169, 0.0971)},
                     {"bXYZ", xyz(0.1431, 0.0606, 0.7141)},
                     {"rTRC", curve},
                     {"gTRC", curve},
                     {"bTRC", curve}});
}

std::vector<uint8_t> cmykProfile() {
    // A crude subtractive model is all a test needs; colour management wants both
    // directions (to Lab and back) before it accepts an output profile.
    const std::vector<uint8_t> toLab = lut8(4, 3, [](const std::vector<int>& b, std::vector<uint8_t>& out) {
        // Lightness falls with black and with each of C, M and Y: no ink gives 255, black alone
        // gives lround(25.5) = 26, all four give lround(0.025 × 255) = 6.
        const double lightness = (1.0 - 0.9 * b[3]) * (1.0 - 0.25 * (b[0] + b[1] + b[2]));
        out[0] = static_cast<uint8_t>(std::lround(255 * lightness));
        // For corner {1,1,0,0}, a is 128 + 60 − 40 = 148.
        out[1] = static_cast<uint8_t>(128 + 60 * b[1] - 40 * b[0]);
        out[2] = static_cast<uint8_t>(128 + 70 * b[2] - 30 * b[0] - 20 * b[1]);
    });
    const std::vector<uint8_t> fromLab = lut8(3, 4, [](const std::vector<int>& b, std::vector<uint8_t>& out) {
        const uint8_t ink = b[0] ? 0 : 255;  // dark Lab corners take full ink
        // C, M and Y take half the ink: 255 / 2 is 127 in integer division.
        out[0] = out[1] = out[2] = static_cast<uint8_t>(ink / 2);
        out[3] = ink;
    });
    return assemble("prtr", "CMYK", "Lab ",
                    {{"desc", description("Test CMYK")},
                     {"cprt", text("Made for the Velloran tests")},
                     {"wtpt", xyz(0.9642, 1.0, 0.8249)},
                     {"A2B0", toLab},
                     {"B2A0", fromLab}});
}

std::vector<uint8_t> headerOnlyProfile(const std::string& space) {
    // With no tags the profile is the header plus a zero tag count, 132 bytes.
    return assemble("mntr", space.c_str(), "XYZ ", {});
}

}  // namespace pdftest
