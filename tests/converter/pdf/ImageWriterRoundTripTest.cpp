// Every kind of image the reader can hand over is written, checked by qpdf, decoded back to
// the exact samples, and listed and rendered by poppler without complaint.
#include "IccFixtures.h"
#include "PdfInspector.h"
#include "TestFiles.h"
#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

using pdf::ColorSpace;
using namespace pdftest;

namespace {

// Truncated: the declared size exceeds the data; NoTags: a bare header. Both are left out.
enum class Profile { None, Gray, RGB, CMYK, RgbTruncated, RgbNoTags };

// One parameter row: the image to write (colour model, bit depth, size, alpha, profile, /Decode),
// then what the written dictionary and the pdfimages listing must show. colorSpacePrefix is
// matched only against the start of /ColorSpace, so "[/Indexed /DeviceRGB 199 <" checks the base
// space and the highest index without spelling out the palette's hex string.
struct RoundTripCase {
    const char* name;
    ColorSpace space;
    int bits;
    uint32_t width;
    uint32_t height;
    bool alpha;
    Profile profile;
    std::vector<double> decode;
    // Expected results.
    const char* colorSpacePrefix;  // start of the /ColorSpace value
    const char* listedColor;       // pdfimages -list "color" column
    bool predicted;                // /DecodeParms with the PNG predictor
};

// Maps a Profile to the bytes given to the writer as its ICC profile; None yields an empty vector,
// and only the ICC rows of the table expect that profile to appear as /ICCBased.
std::vector<uint8_t> profileBytes(Profile p) {
    switch (p) {
    case Profile::Gray: return grayProfile();
    case Profile::RGB: return rgbProfile();
    case Profile::CMYK: return cmykProfile();
    case Profile::RgbTruncated: {
        std::vector<uint8_t> p = rgbProfile();
        // Keeping the first half leaves the header still declaring the full size, so the profile
        // claims more bytes than it has; the row using it expects a plain /DeviceRGB.
        p.resize(p.size() / 2);
        return p;
    }
    case Profile::RgbNoTags: return headerOnlyProfile("RGB ");
    case Profile::None: break;
    }
    return {};
}

// Builds `entries` RGB triples whose three channels each change with the index, so a lookup
// through the wrong entry gives a different colour; for example, entry 1 is (7, 254, 18). Products
// above 255 wrap when they are cast to uint8_t.
std::vector<uint8_t> testPalette(size_t entries) {
    std::vector<uint8_t> palette;
    for (size_t i = 0; i < entries; ++i) {
        palette.push_back(static_cast<uint8_t>(i * 7));
        palette.push_back(static_cast<uint8_t>(255 - i));
        palette.push_back(static_cast<uint8_t>(i * 13 + 5));
    }
    return palette;
}

// In these rows, /Predictor 12 is expected for every image except the 1-bit and indexed ones. A
// profile that is damaged, or whose colour model differs from the image's (CMYK for RGB), must
// leave the device space in place.
const std::vector<RoundTripCase>& roundTripCases() {
    static const std::vector<RoundTripCase> cases = {
        {"Gray1", ColorSpace::Gray, 1, 37, 11, false, Profile::None, {}, "/DeviceGray", "gray", false},
        {"Gray1Inverted", ColorSpace::Gray, 1, 8, 5, false, Profile::None, {1, 0}, "/DeviceGray", "gray", false},
        {"Gray8", ColorSpace::Gray, 8, 33, 20, false, Profile::None, {}, "/DeviceGray", "gray", true},
        {"Gray16Icc", ColorSpace::Gray, 16, 20, 9, false, Profile::Gray, {}, "[/ICCBased", "icc", true},
        {"Gray8Alpha", ColorSpace::Gray, 8, 17, 13, true, Profile::None, {}, "/DeviceGray", "gray", true},
        {"Rgb8", ColorSpace::RGB, 8, 31, 17, false, Profile::None, {}, "/DeviceRGB", "rgb", true},
        {"Rgb16", ColorSpace::RGB, 16, 19, 12, false, Profile::None, {}, "/DeviceRGB", "rgb", true},
        {"Rgb8Icc", ColorSpace::RGB, 8, 16, 16, false, Profile::RGB, {}, "[/ICCBased", "icc", true},
        {"Rgb8Alpha", ColorSpace::RGB, 8, 23, 15, true, Profile::None, {}, "/DeviceRGB", "rgb", true},
        {"Rgb16IccAlpha", ColorSpace::RGB, 16, 21, 14, true, Profile::RGB, {}, "[/ICCBased", "icc", true},
        // Megabytes of samples: output buffers fill and flush many times over.
        {"Rgb16AlphaLarge", ColorSpace::RGB, 16, 1200, 900, true, Profile::None, {}, "/DeviceRGB", "rgb", true},
        {"Rgb8CmykProfileIgnored", ColorSpace::RGB, 8, 12, 7, false, Profile::CMYK, {}, "/DeviceRGB", "rgb", true},
        {"Rgb8TruncatedProfileIgnored", ColorSpace::RGB, 8, 1, 1, false, Profile::RgbTruncated, {}, "/DeviceRGB", "rgb", true},
        {"Rgb8TaglessProfileIgnored", ColorSpace::RGB, 8, 2, 3, false, Profile::RgbNoTags, {}, "/DeviceRGB", "rgb", true},
        {"Cmyk8", ColorSpace::CMYK, 8, 25, 10, false, Profile::None, {}, "/DeviceCMYK", "cmyk", true},
        {"Cmyk16", ColorSpace::CMYK, 16, 9, 9, false, Profile::None, {}, "/DeviceCMYK", "cmyk", true},
        {"Cmyk8IccAlpha", ColorSpace::CMYK, 8, 18, 11, true, Profile::CMYK, {}, "[/ICCBased", "icc", true},
        {"Cmyk8InvertedDecode", ColorSpace::CMYK, 8, 6, 6, false, Profile::None, {1, 0, 1, 0, 1, 0, 1, 0}, "/DeviceCMYK", "cmyk", true},
        {"Lab8", ColorSpace::Lab, 8, 15, 15, false, Profile::None, {}, "[/Lab", "lab", true},
        {"Lab16Alpha", ColorSpace::Lab, 16, 14, 8, true, Profile::None, {}, "[/Lab", "lab", true},
        {"Indexed8", ColorSpace::Indexed, 8, 29, 13, false, Profile::None, {}, "[/Indexed /DeviceRGB 199 <", "index", false},
        {"Indexed8Icc", ColorSpace::Indexed, 8, 10, 4, false, Profile::RGB, {}, "[/Indexed [/ICCBased", "index", false},
        {"Indexed1", ColorSpace::Indexed, 1, 13, 3, false, Profile::None, {}, "[/Indexed /DeviceRGB 1 <", "index", false},
    };
    return cases;
}

// The seed for the samples comes from the hash of the case name, so each case is built from its
// own seed; title and producer are set so that document info is part of every file.
TestImage imageFor(const RoundTripCase& c) {
    pdf::ImageSpec spec = makeSpec(c.space, c.bits, c.width, c.height);
    spec.hasAlpha = c.alpha;
    spec.iccProfile = profileBytes(c.profile);
    spec.decode = c.decode;
    // A 1-bit index reaches entries 0 and 1 only, hence 2 entries; the 8-bit palette has 200
    // entries, which the Indexed8 row expects as the high value 199.
    if (c.space == ColorSpace::Indexed) spec.palette = testPalette(c.bits == 1 ? 2 : 200);
    // Ranges other than the defaults, so the exact string "/Range [-100 90 -80 120]" checked
    // further down can only come from this spec.
    if (c.space == ColorSpace::Lab) {
        spec.labRange[0] = -100;
        spec.labRange[1] = 90;
        spec.labRange[2] = -80;
        spec.labRange[3] = 120;
    }
    spec.title = std::string("Round trip ") + c.name;
    spec.producer = "psdconvert tests";
    // The hash is a size_t; the cast keeps only its low 32 bits.
    return makeTestImage(spec, static_cast<uint32_t>(std::hash<std::string>{}(c.name)));
}

// One line of `pdfimages -list` split into its columns.
std::vector<std::string> listedImage(const std::string& listing, const std::string& type) {
    // Splitting on whitespace puts the type in column 2; the test then reads width, height, color
    // and bpc from columns 3, 4, 5 and 7. The first line with more than 8 columns and the wanted
    // type is returned, and an empty vector is returned when none matches.
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> columns;
        for (std::string w; words >> w;) columns.push_back(w);
        if (columns.size() > 8 && columns[2] == type) return columns;
    }
    return {};
}

// SetUp skips all three tests of this suite when qpdf is missing, the poppler test included; each
// test gets a fresh ScratchFolder with its fixture.
class ImageWriterRoundTrip : public testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override {
        if (qpdfProgram().empty()) GTEST_SKIP() << "qpdf is not installed";
    }
    ScratchFolder folder;
};

// A clean file means exit status 0, no WARNING on standard output, nothing on standard error, and
// qpdf's own success line.
TEST_P(ImageWriterRoundTrip, QpdfFindsNothingToReport) {
    const std::string path = folder.file("out.pdf");
    writeImage(path, imageFor(GetParam()));
    const CommandResult check = run({qpdfProgram(), "--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
    EXPECT_EQ(check.err, "");
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;
}

TEST_P(ImageWriterRoundTrip, SamplesAndDictionaryComeBackExactly) {
    const RoundTripCase& c = GetParam();
    const TestImage image = imageFor(c);
    const std::string path = folder.file("out.pdf");
    writeImage(path, image);

    const PdfInspector pdf(path);
    // Follows the trailer to /Root, /Pages, the first kid and its /Im0; ASSERT_NE stops the test
    // when the page has no /Im0 reference.
    const int imageObject = pdf.imageObject();
    ASSERT_NE(imageObject, 0);
    const std::string dict = pdf.objectBody(imageObject);
    EXPECT_EQ(PdfInspector::value(dict, "/Width"), std::to_string(c.width));
    EXPECT_EQ(PdfInspector::value(dict, "/Height"), std::to_string(c.height));
    EXPECT_EQ(PdfInspector::value(dict, "/BitsPerComponent"), std::to_string(c.bits));
    // rfind with position 0 returns 0 only when the value starts with the prefix.
    EXPECT_EQ(PdfInspector::value(dict, "/ColorSpace").rfind(c.colorSpacePrefix, 0), 0u)
        << PdfInspector::value(dict, "/ColorSpace");
    EXPECT_EQ(dict.find("/Predictor 12") != std::string::npos, c.predicted) << dict;
    // Without /Decode the key must be absent; the trailing space keeps /DecodeParms from matching.
    // Otherwise the array is rebuilt from integers, e.g. {1, 0} gives "[1 0]".
    if (c.decode.empty()) {
        EXPECT_EQ(dict.find("/Decode "), std::string::npos);
    } else {
        std::string expected = "[";
        for (size_t i = 0; i < c.decode.size(); ++i)
            expected += (i ? " " : "") + std::to_string(static_cast<int>(c.decode[i]));
        EXPECT_EQ(PdfInspector::value(dict, "/Decode"), expected + "]");
    }
    // qpdf undoes the filter and the predictor, so the data must equal, byte for byte, the rows
    // handed to the writer.
    EXPECT_EQ(pdf.decodedStream(imageObject), image.color);

    // /SMask must be present exactly when the case has alpha; the mask is gray with the same bit
    // depth as the colour samples.
    const int smask = PdfInspector::reference(dict, "/SMask");
    ASSERT_EQ(smask != 0, c.alpha);
    if (c.alpha) {
        const std::string maskDict = pdf.objectBody(smask);
        EXPECT_EQ(PdfInspector::value(maskDict, "/ColorSpace"), "/DeviceGray");
        EXPECT_EQ(PdfInspector::value(maskDict, "/BitsPerComponent"), std::to_string(c.bits));
        EXPECT_EQ(pdf.decodedStream(smask), image.alpha);
    }

    // The regex finds "/ICCBased n 0 R" anywhere in the dictionary text, including inside
    // "[/Indexed [/ICCBased n 0 R] ...]"; a profile stream must exist exactly when the prefix
    // names ICCBased.
    const int icc = PdfInspector::reference(dict, "/ICCBased");
    ASSERT_EQ(icc != 0, std::string(c.colorSpacePrefix).find("ICCBased") != std::string::npos);
    if (icc) {
        EXPECT_EQ(pdf.decodedStream(icc), image.spec.iccProfile);
        // /N is the number of colour components: 4 for CMYK, 1 for Gray, and 3 otherwise, which
        // covers the indexed case whose base uses the RGB profile.
        const int n = c.space == ColorSpace::CMYK ? 4 : c.space == ColorSpace::Gray ? 1 : 3;
        EXPECT_EQ(PdfInspector::value(pdf.objectBody(icc), "/N"), std::to_string(n));
    }
    // The D50 white point and the ranges set by imageFor must appear together, in this order.
    if (c.space == ColorSpace::Lab) {
        EXPECT_NE(dict.find("/WhitePoint [0.9642 1 0.8249] /Range [-100 90 -80 120]"), std::string::npos) << dict;
    }
}

TEST_P(ImageWriterRoundTrip, PopplerListsAndRendersTheImage) {
    const RoundTripCase& c = GetParam();
    if (pdfimagesProgram().empty() || pdftoppmProgram().empty())
        GTEST_SKIP() << "poppler-utils (pdfimages, pdftoppm) is not installed";
    const std::string path = folder.file("out.pdf");
    writeImage(path, imageFor(c));

    const CommandResult list = run({pdfimagesProgram(), "-list", path});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.err, "");
    const std::vector<std::string> columns = listedImage(list.out, "image");
    ASSERT_FALSE(columns.empty()) << list.out;
    EXPECT_EQ(columns[3], std::to_string(c.width));
    EXPECT_EQ(columns[4], std::to_string(c.height));
    EXPECT_EQ(columns[5], c.listedColor);
    EXPECT_EQ(columns[7], std::to_string(c.bits));
    // pdfimages lists a separate "smask" line exactly when the image has alpha.
    EXPECT_EQ(listedImage(list.out, "smask").empty(), !c.alpha) << list.out;

    // Only the exit status and a silent standard error are checked here; the pixels are not
    // compared.
    const CommandResult render =
        run({pdftoppmProgram(), "-r", "36", "-singlefile", path, folder.file("render")});
    EXPECT_EQ(render.exitCode, 0);
    EXPECT_EQ(render.err, "") << "poppler complained while rendering";
}

// The case names become test names, so each one must be a valid gtest name and unique.
INSTANTIATE_TEST_SUITE_P(AllKinds, ImageWriterRoundTrip, testing::ValuesIn(roundTripCases()),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
