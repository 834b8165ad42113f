// What a viewer shows: images of four flat quadrants are rendered by poppler at one pixel per
// image pixel and the centre of each quadrant is compared with the colour it must have. This
// catches what a byte-exact round trip cannot: byte order of 16-bit samples, the meaning of
// /Decode, palette lookup, the soft mask, the Lab ranges.
#include "TestFiles.h"
#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

using pdf::ColorSpace;
using namespace pdftest;

namespace {

constexpr uint32_t kSide = 32;

struct Rgb {
    int r, g, b;
};

struct RenderCase {
    const char* name;
    ColorSpace space;
    int bits;
    std::vector<double> decode;
    std::vector<uint8_t> palette;
    // Per quadrant (top left, top right, bottom left, bottom right): the bytes of one pixel
    // (colour samples, then the alpha sample when the case has alpha)...
    std::array<std::vector<uint8_t>, 4> pixels;
    bool alpha;
    // ...and the colour that must appear there, within `tolerance` per channel.
    std::array<Rgb, 4> expected;
    int tolerance;
};

const std::vector<RenderCase>& renderCases() {
    static const std::vector<RenderCase> cases = {
        {"Rgb8", ColorSpace::RGB, 8, {}, {},
         {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}}}, false,
         {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}}}, 2},
        // Big-endian samples: the high byte decides; swapped bytes would show 0x34, 0xCD, 0xFF.
        {"Rgb16ByteOrder", ColorSpace::RGB, 16, {}, {},
         {{{0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF}, {0xFF, 0x00, 0x80, 0x00, 0x00, 0x00},
           {0, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}, false,
         {{{0x12, 0xAB, 0x00}, {255, 128, 0}, {0, 0, 0}, {255, 255, 255}}}, 2},
        {"Gray8", ColorSpace::Gray, 8, {}, {},
         {{{0}, {64}, {128}, {255}}}, false,
         {{{0, 0, 0}, {64, 64, 64}, {128, 128, 128}, {255, 255, 255}}}, 2},
        {"Gray16", ColorSpace::Gray, 16, {}, {},
         {{{0x40, 0xFF}, {0xC0, 0x00}, {0, 0}, {0xFF, 0xFF}}}, false,
         {{{64, 64, 64}, {192, 192, 192}, {0, 0, 0}, {255, 255, 255}}}, 2},
        // A 1-bit image with /Decode [1 0]: a set bit is black, as in a Photoshop bitmap.
        {"Gray1Inverted", ColorSpace::Gray, 1, {1, 0}, {},
         {{{1}, {0}, {0}, {1}}}, false,
         {{{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}}, 0},
        {"Indexed8", ColorSpace::Indexed, 8, {}, {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 80, 70},
         {{{3}, {2}, {1}, {0}}}, false,
         {{{90, 80, 70}, {10, 10, 200}, {10, 200, 10}, {200, 10, 10}}}, 2},
        {"Indexed1", ColorSpace::Indexed, 1, {}, {250, 240, 10, 20, 30, 160},
         {{{0}, {1}, {1}, {0}}}, false,
         {{{250, 240, 10}, {20, 30, 160}, {20, 30, 160}, {250, 240, 10}}}, 2},
        // The soft mask: transparent shows the white paper, half transparent black is mid gray.
        {"Rgb8Alpha", ColorSpace::RGB, 8, {}, {},
         {{{255, 0, 0, 255}, {255, 0, 0, 0}, {0, 0, 0, 128}, {0, 0, 255, 255}}}, true,
         {{{255, 0, 0}, {255, 255, 255}, {127, 127, 127}, {0, 0, 255}}}, 3},
        {"Gray16Alpha", ColorSpace::Gray, 16, {}, {},
         {{{0, 0, 0xFF, 0xFF}, {0, 0, 0, 0}, {0, 0, 0x80, 0}, {0xFF, 0xFF, 0xFF, 0xFF}}}, true,
         {{{0, 0, 0}, {255, 255, 255}, {127, 127, 127}, {255, 255, 255}}}, 3},
        // Lab with the default ranges: L* 100 is white, 0 black; sample 128 is a* = b* = 0.
        {"Lab8", ColorSpace::Lab, 8, {}, {},
         {{{255, 128, 128}, {0, 128, 128}, {255, 128, 128}, {0, 128, 128}}}, false,
         {{{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}}}, 6},
        {"Cmyk8", ColorSpace::CMYK, 8, {}, {},
         {{{0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 255}}}, false,
         {{{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}}}, 40},
        // /Decode [1 0 ...] turns every sample around: 0 becomes full ink.
        {"Cmyk8InvertedDecode", ColorSpace::CMYK, 8, {1, 0, 1, 0, 1, 0, 1, 0}, {},
         {{{255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 0}}}, false,
         {{{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}}}, 40},
    };
    return cases;
}

TestImage quadrantImage(const RenderCase& c) {
    pdf::ImageSpec spec = makeSpec(c.space, c.bits, kSide, kSide);
    spec.decode = c.decode;
    spec.palette = c.palette;
    spec.hasAlpha = c.alpha;
    TestImage image{spec, {}, {}};
    const size_t colorBytes = c.pixels[0].size() - (c.alpha ? c.bits / 8 : 0);
    image.color.assign(image.colorRowBytes() * kSide, 0);
    image.alpha.assign(c.alpha ? image.alphaRowBytes() * kSide : 0, 0);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const std::vector<uint8_t>& px = c.pixels[(y >= kSide / 2) * 2 + (x >= kSide / 2)];
            if (c.bits == 1) {
                if (px[0]) image.color[y * image.colorRowBytes() + x / 8] |= uint8_t(0x80 >> (x % 8));
                continue;
            }
            std::copy(px.begin(), px.begin() + colorBytes,
                      image.color.begin() + y * image.colorRowBytes() + x * colorBytes);
            if (c.alpha)
                std::copy(px.begin() + colorBytes, px.end(),
                          image.alpha.begin() + y * image.alphaRowBytes() + x * (c.bits / 8));
        }
    }
    return image;
}

class ImageWriterRender : public testing::TestWithParam<RenderCase> {};

TEST_P(ImageWriterRender, QuadrantsShowTheirColours) {
    if (pdftoppmProgram().empty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const RenderCase& c = GetParam();
    ScratchFolder folder;
    writeImage(folder.file("out.pdf"), quadrantImage(c));

    const CommandResult render = run({pdftoppmProgram(), "-r", "72", "-singlefile",
                                      folder.file("out.pdf"), folder.file("render")});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    EXPECT_EQ(render.err, "");
    const std::vector<uint8_t> ppm = readFile(folder.file("render.ppm"));
    // P6 header of pdftoppm: "P6\n32 32\n255\n".
    const std::string header = "P6\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
    ASSERT_GE(ppm.size(), header.size() + kSide * kSide * 3);
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + header.size()), header);
    const uint8_t* pixels = ppm.data() + header.size();

    for (int q = 0; q < 4; ++q) {
        const uint32_t x = (q % 2) * kSide / 2 + kSide / 4;
        const uint32_t y = (q / 2) * kSide / 2 + kSide / 4;
        const uint8_t* p = pixels + (y * kSide + x) * 3;
        const Rgb& want = c.expected[q];
        EXPECT_LE(std::abs(p[0] - want.r), c.tolerance) << "quadrant " << q << " red " << int(p[0]);
        EXPECT_LE(std::abs(p[1] - want.g), c.tolerance) << "quadrant " << q << " green " << int(p[1]);
        EXPECT_LE(std::abs(p[2] - want.b), c.tolerance) << "quadrant " << q << " blue " << int(p[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, ImageWriterRender, testing::ValuesIn(renderCases()),
                         [](const testing::TestParamInfo<RenderCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
