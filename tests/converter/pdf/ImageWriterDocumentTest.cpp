// The document around the image: information dictionary, page size, file identifier.
#include "PdfInspector.h"
#include "TestFiles.h"
#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <regex>

using pdf::ColorSpace;
using namespace pdftest;

namespace {

// The value of "Key:   value" in pdfinfo's output.
std::string infoField(const std::string& info, const std::string& key) {
    std::smatch m;
    // Anchored at a line start so the key cannot match inside another key; captures the rest of
    // the line, and returns empty when the key is absent.
    if (std::regex_search(info, m, std::regex("(^|\n)" + key + ": *([^\n]*)"))) return m[2];
    return {};
}

class ImageWriterDocument : public testing::Test {
protected:
    void SetUp() override {
        if (pdfinfoProgram().empty() || qpdfProgram().empty())
            GTEST_SKIP() << "pdfinfo (poppler-utils) or qpdf is not installed";
    }
    std::string write(const pdf::ImageSpec& spec) {
        // count numbers the files, so several writes in one test never share a path.
        const std::string path = folder.file("doc" + std::to_string(count++) + ".pdf");
        writeImage(path, makeTestImage(spec, 1));
        return path;
    }
    CommandResult pdfinfo(const std::string& path, bool rawDates = false) {
        // -rawdates prints the date string as stored in the file.
        if (rawDates) return run({pdfinfoProgram(), "-rawdates", path});
        return run({pdfinfoProgram(), path});
    }
    ScratchFolder folder;
    int count = 0;
};

TEST_F(ImageWriterDocument, TitlesOfAnyScriptReadBackUnchanged) {
    const std::vector<std::string> titles = {
        "Poster A1",
        "Proof (2nd) \\ final",       // PDF string delimiters
        "Tab\there",                 // a control character
        "Étiquette café 日本語 ✓",   // UTF-16 text
        "Palette \xF0\x9F\x8E\xA8",  // outside the basic plane: a surrogate pair
    };
    // Each title is written and must come back unchanged, along with a non-ASCII producer.
    for (const std::string& title : titles) {
        pdf::ImageSpec spec = makeSpec(ColorSpace::Gray, 8, 4, 4);
        spec.title = title;
        spec.producer = "psdconvert ✓ 1.0";
        const CommandResult info = pdfinfo(write(spec));
        ASSERT_EQ(info.exitCode, 0) << info.err;
        EXPECT_EQ(infoField(info.out, "Title"), title);
        EXPECT_EQ(infoField(info.out, "Producer"), "psdconvert ✓ 1.0");
    }
}

TEST_F(ImageWriterDocument, MalformedUtf8TitleStillMakesAValidFile) {
    pdf::ImageSpec spec = makeSpec(ColorSpace::Gray, 8, 4, 4);
    // \xC3 starts a two-byte sequence but is followed by a space, and \xFF is never valid; each
    // becomes U+FFFD, which pdfinfo prints as EF BF BD.
    spec.title = "bad \xC3 byte \xFF end";
    const std::string path = write(spec);
    EXPECT_EQ(infoField(pdfinfo(path).out, "Title"), "bad \xEF\xBF\xBD byte \xEF\xBF\xBD end");
    EXPECT_EQ(run({qpdfProgram(), "--check", path}).exitCode, 0);
}

TEST_F(ImageWriterDocument, CreationDateIsUtc) {
    pdf::ImageSpec spec = makeSpec(ColorSpace::Gray, 8, 4, 4);
    spec.creationTime = 1700000000;  // 2023-11-14 22:13:20 UTC
    // The stored date carries an explicit zero offset.
    EXPECT_EQ(infoField(pdfinfo(write(spec), true).out, "CreationDate"), "D:20231114221320+00'00'");
}

TEST_F(ImageWriterDocument, CreationDateDefaultsToNow) {
    pdf::ImageSpec spec = makeSpec(ColorSpace::Gray, 8, 4, 4);
    spec.creationTime = 0;
    // Taken before writing, and only the year is compared.
    const std::time_t before = std::time(nullptr);
    const std::string raw = infoField(pdfinfo(write(spec), true).out, "CreationDate");
    std::tm tm{};
    gmtime_r(&before, &tm);
    char year[8];
    std::snprintf(year, sizeof year, "D:%04d", tm.tm_year + 1900);
    EXPECT_EQ(raw.rfind(year, 0), 0u) << raw;
}

TEST_F(ImageWriterDocument, PageHasTheRequestedSizeInPoints) {
    pdf::ImageSpec spec = makeSpec(ColorSpace::RGB, 8, 10, 14);
    spec.pageWidthPt = 595.2756;  // A4
    spec.pageHeightPt = 841.8898;
    const std::string path = write(spec);
    const PdfInspector pdf(path);
    // MediaBox keeps four decimals while pdfinfo rounds them.
    EXPECT_EQ(PdfInspector::value(pdf.objectBody(pdf.pageObject()), "/MediaBox"), "[0 0 595.2756 841.8898]");
    EXPECT_EQ(infoField(pdfinfo(path).out, "Page size"), "595.276 x 841.89 pts (A4)");
}

TEST_F(ImageWriterDocument, PagesBeyondTwoHundredInchesUseALargerUnit) {
    pdf::ImageSpec spec = makeSpec(ColorSpace::RGB, 8, 30, 20);
    spec.pageWidthPt = 30000;  // ~10.6 m, a banner
    spec.pageHeightPt = 20000;
    const std::string path = write(spec);
    const PdfInspector pdf(path);
    const std::string page = pdf.objectBody(pdf.pageObject());
    const double unit = std::stod(PdfInspector::value(page, "/UserUnit"));
    // 30000 / 14400 ≈ 2.083, where 14400 is 200 inches of 72 points; with 2.09 the box width is
    // about 14354, under that limit.
    EXPECT_DOUBLE_EQ(unit, 2.09);
    std::smatch box;
    const std::string mediaBox = PdfInspector::value(page, "/MediaBox");
    ASSERT_TRUE(std::regex_match(mediaBox, box, std::regex(R"(\[0 0 ([0-9.]+) ([0-9.]+)\])"))) << mediaBox;
    EXPECT_LE(std::stod(box[1]), 14400);
    // Box times unit must give back the requested size within 0.01 point.
    EXPECT_NEAR(std::stod(box[1]) * unit, 30000, 0.01);
    EXPECT_NEAR(std::stod(box[2]) * unit, 20000, 0.01);
    // UserUnit needs a PDF 1.6 header.
    EXPECT_EQ(pdf.text().rfind("%PDF-1.6", 0), 0u);
    const CommandResult check = run({qpdfProgram(), "--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST_F(ImageWriterDocument, EachFileGetsItsOwnIdentifier) {
    const pdf::ImageSpec spec = makeSpec(ColorSpace::Gray, 8, 4, 4);
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i) {
        const PdfInspector pdf(write(spec));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(pdf.trailer(), m, std::regex(R"(/ID \[<([0-9A-F]{32})> <([0-9A-F]{32})>\])")))
            << pdf.trailer();
        // A new file's two identifier halves are equal.
        EXPECT_EQ(m[1], m[2]);
        ids.push_back(m[1]);
    }
    // Two files of identical content must still get different identifiers.
    EXPECT_NE(ids[0], ids[1]);
}

}  // namespace
