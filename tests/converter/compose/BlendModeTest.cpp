// Every blend mode on a two-layer fixture, against pixels worked out by hand from the
// mode's definition (values in tenths of full scale, so the arithmetic stays exact).
//
// Pixel 0: backdrop (0.2, 0.6, 0.8) = (51, 153, 204), source (0.4, 0.8, 0.2) = (102, 204, 51):
// every separable mode meets a distinct case on each channel (source below and above one half,
// sums below, at and above full scale).
// Pixel 1: backdrop (0.2, 0.4, 0.6) = (51, 102, 153), source (1.0, 0.4, 0.2) = (255, 102, 51):
// colours of different saturation and luminosity (0.362 and 0.558) for the whole-colour modes.

#include "PaintFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace composetest;

namespace {

FixtureDocument twoLayers(const std::string& mode, uint8_t opacity = 255) {
    FixtureDocument doc;
    doc.width = 2;
    doc.layers.push_back(pixelLayer(doc, {{51, 153, 204}, {51, 102, 153}}, false));
    FixtureLayer top = pixelLayer(doc, {{102, 204, 51}, {255, 102, 51}}, false);
    top.blend = mode;
    top.opacity = opacity;
    doc.layers.push_back(top);
    return doc;
}

struct ModeCase {
    const char* key;
    size_t pixel;
    std::vector<int> expected;
};

void expectNear(const std::vector<int>& got, const std::vector<int>& expected, int tolerance) {
    ASSERT_GE(got.size(), expected.size());
    for (size_t c = 0; c < expected.size(); ++c)
        EXPECT_NEAR(got[c], expected[c], tolerance) << "channel " << c;
}

}  // namespace

TEST(BlendModes, EveryModeOnTwoOpaqueLayers) {
    const ModeCase cases[] = {
        {"norm", 0, {102, 204, 51}},
        {"dark", 0, {51, 153, 51}},
        {"mul ", 0, {20, 122, 41}},    // 0.08, 0.48, 0.16
        {"idiv", 0, {0, 128, 0}},      // colour burn: 1 - (1-b)/s, clipped
        {"lbrn", 0, {0, 102, 0}},      // b + s - 1
        {"lite", 0, {102, 204, 204}},
        {"scrn", 0, {133, 235, 214}},  // 0.52, 0.92, 0.84
        {"div ", 0, {85, 255, 255}},   // colour dodge: b / (1-s)
        {"lddg", 0, {153, 255, 255}},  // b + s
        {"over", 0, {41, 214, 173}},   // hard light with the layers swapped
        {"sLit", 0, {43, 180, 180}},   // 0.168, 0.7048, 0.704
        {"hLit", 0, {41, 214, 82}},
        {"vLit", 0, {0, 255, 128}},    // burn by 2s, dodge by 2s-1
        {"lLit", 0, {0, 255, 51}},     // b + 2s - 1
        {"pLit", 0, {51, 153, 102}},
        {"hMix", 0, {0, 255, 255}},    // b + s >= 1
        {"diff", 0, {51, 51, 153}},
        {"smud", 0, {112, 112, 173}},  // exclusion: b + s - 2bs
        {"fsub", 0, {0, 0, 153}},
        {"fdiv", 0, {128, 191, 255}},  // b / s
        {"dkCl", 1, {51, 102, 153}},   // the backdrop has the lower luminosity
        {"lgCl", 1, {255, 102, 51}},
        {"hue ", 1, {149, 72, 47}},    // source hue, backdrop saturation 0.4 and luminosity
        {"sat ", 1, {10, 112, 214}},   // backdrop hue, source saturation 0.8
        {"colr", 1, {205, 52, 1}},     // source hue and saturation, backdrop luminosity
        {"lum ", 1, {101, 152, 203}},  // backdrop colour lifted to luminosity 0.558
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.key);
        const Painted out = paint(twoLayers(c.key));
        EXPECT_TRUE(out.warnings.empty());
        std::vector<int> expected = c.expected;
        expected.push_back(255);
        expectNear(out.pixel(c.pixel), expected, 1);
    }
}

TEST(BlendModes, OpacityMixesTheBlendedColourWithTheBackdrop) {
    // Multiply at 50%: halfway between the backdrop and the product.
    const Painted out = paint(twoLayers("mul ", 128));
    expectNear(out.pixel(0), {36, 138, 122, 255}, 1);
}

TEST(BlendModes, SemiTransparentBackdropShowsTheSourceWhereTheBackdropIsMissing) {
    // Backdrop at half coverage, opaque multiply source: half the source, half the product.
    FixtureDocument doc;
    doc.width = 1;
    doc.layers.push_back(pixelLayer(doc, {{51, 153, 204, 128}}, true));
    FixtureLayer top = pixelLayer(doc, {{102, 204, 51}}, false);
    top.blend = "mul ";
    doc.layers.push_back(top);
    // 0.5 * 0.4 + 0.5 * 0.08 = 0.24 (61); 0.5 * 0.8 + 0.5 * 0.48 = 0.64 (163); 0.5 * 0.2 + 0.5 * 0.16 = 0.18 (46)
    expectNear(paint(doc).pixel(0), {61, 163, 46, 255}, 1);
}

TEST(BlendModes, SixteenBitCmykAndGrayDocuments) {
    {
        SCOPED_TRACE("16-bit RGB multiply");
        FixtureDocument doc;
        doc.width = 1;
        doc.depth = 16;
        doc.layers.push_back(pixelLayer(doc, {{13107, 39321, 52428}}, false));
        FixtureLayer top = pixelLayer(doc, {{26214, 52428, 13107}}, false);
        top.blend = "mul ";
        doc.layers.push_back(top);
        expectNear(paint(doc).pixel(0), {5243, 31457, 10486, 65535}, 3);
    }
    {
        // CMYK channels are stored as 1 - ink; multiply acts on those values, so it adds ink.
        SCOPED_TRACE("8-bit CMYK multiply");
        FixtureDocument doc;
        doc.width = 1;
        doc.mode = 4;
        doc.layers.push_back(pixelLayer(doc, {{51, 153, 204, 255}}, false));
        FixtureLayer top = pixelLayer(doc, {{102, 204, 51, 102}}, false);
        top.blend = "mul ";
        doc.layers.push_back(top);
        expectNear(paint(doc).pixel(0), {20, 122, 41, 102, 255}, 1);
    }
    {
        SCOPED_TRACE("8-bit gray screen and luminosity");
        FixtureDocument doc;
        doc.width = 1;
        doc.mode = 1;
        doc.layers.push_back(pixelLayer(doc, {{51}}, false));
        FixtureLayer top = pixelLayer(doc, {{102}}, false);
        top.blend = "scrn";
        doc.layers.push_back(top);
        expectNear(paint(doc).pixel(0), {133, 255}, 1);
        doc.layers.back().blend = "lum ";
        expectNear(paint(doc).pixel(0), {102, 255}, 1);
        doc.layers.back().blend = "colr";
        expectNear(paint(doc).pixel(0), {51, 255}, 1);
    }
}

TEST(BlendModes, DissolveShowsWholePixelsInProportionToCoverage) {
    FixtureDocument doc;
    doc.width = 40;
    doc.height = 10;
    doc.layers.push_back(solidLayer(doc, {0, 0, 0}));
    FixtureLayer top = solidLayer(doc, {255, 255, 255}, 128);
    top.blend = "diss";
    doc.layers.push_back(top);
    const Painted out = paint(doc);
    int shown = 0;
    for (size_t p = 0; p < 400; ++p) {
        const int v = out.at(p, 0);
        EXPECT_TRUE(v == 0 || v == 255) << "pixel " << p << " is " << v << ", neither layer";
        shown += v == 255;
    }
    EXPECT_GT(shown, 160);
    EXPECT_LT(shown, 240);
    EXPECT_EQ(paint(doc).planes, out.planes) << "the same document must dissolve the same way";
}

TEST(BlendModes, UnknownKeyIsPaintedAsNormalWithAWarning) {
    // A damaged key may hold any bytes: the warning shows them as readable text.
    const std::pair<std::string, std::string> keys[] = {{"zzzz", "\"zzzz\""}, {"\x01z\nz", "\"\\x01z\\x0az\""}};
    for (const auto& [key, shown] : keys) {
        const Painted out = paint(twoLayers(key));
        expectNear(out.pixel(0), {102, 204, 51, 255}, 0);
        ASSERT_EQ(out.warnings.size(), 1u);
        EXPECT_NE(out.warnings[0].find("unknown blend mode " + shown), std::string::npos) << out.warnings[0];
    }
}

namespace {

Bytes floatPlane(const std::vector<float>& values) {
    Bytes b;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        psdtest::putU32(b, bits);
    }
    return b;
}

FixtureLayer grayFloatLayer(float value, const std::string& blend, uint8_t opacity) {
    FixtureLayer l;
    l.bottom = l.right = 1;
    l.color = {floatPlane({value})};
    l.blend = blend;
    l.opacity = opacity;
    return l;
}

}  // namespace

// 32-bit documents blend linear light; the page shows it through the sRGB curve.
TEST(BlendModes, ThirtyTwoBitDocumentsBlendLinearLight) {
    FixtureDocument doc;
    doc.width = 1;
    doc.mode = 1;
    doc.depth = 32;
    doc.layers.push_back(grayFloatLayer(0.2f, "norm", 255));
    // 0.8 at opacity 128/255 over 0.2 gives 0.50118 in linear light, which the sRGB curve
    // (1.055 * v^(1/2.4) - 0.055) shows as 0.73613.
    doc.layers.push_back(grayFloatLayer(0.8f, "norm", 128));
    EXPECT_NEAR(paint(doc).at(0, 0), 48242, 40);
    // Multiply 0.5 by 0.5: 0.25, which the sRGB curve shows as 0.53709.
    doc.layers = {grayFloatLayer(0.5f, "norm", 255), grayFloatLayer(0.5f, "mul ", 255)};
    EXPECT_NEAR(paint(doc).at(0, 0), 35198, 40);
}
