// The real documents: those with layers and a real stored composite are painted from their
// layers and compared with the composite Photoshop stored; those without one are painted and
// compared with psd-tools' own rendering of their layers, an independent reference.

#include "common/ByteSource.h"
#include "common/DisplayCurve.h"
#include "compose/LayerPainting.h"
#include "convert/PagePlan.h"
#include "psd/CompositeDecoder.h"
#include "psd/PsdDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>

namespace fs = std::filesystem;

namespace {

fs::path corpusRoot() {
    const char* env = std::getenv("VELLORAN_PSD_CORPUS");
    return env ? env : VELLORAN_PSD_CORPUS;
}

struct Difference {
    int maxDiff = 0;          // in 8-bit levels
    double beyondShare = 0;   // share of samples further apart than the tolerance
};

// Tolerance, in 8-bit levels: Photoshop blends in integers, the painter in floating point,
// so a level or two of rounding may differ on any sample; no sample may differ by more.
constexpr int kTolerance = 2;
constexpr double kAllowedShare = 0.0;

Difference compare(const std::vector<std::vector<uint16_t>>& a, const std::vector<std::vector<uint16_t>>& b,
                   int depth) {
    Difference d;
    size_t beyond = 0, total = 0;
    const int shift = depth == 8 ? 0 : 8;
    for (size_t c = 0; c < a.size(); ++c) {
        for (size_t i = 0; i < a[c].size(); ++i) {
            const int diff = std::abs(int(a[c][i] >> shift) - int(b[c][i] >> shift));
            d.maxDiff = std::max(d.maxDiff, diff);
            beyond += diff > kTolerance;
            ++total;
        }
    }
    d.beyondShare = total ? double(beyond) / double(total) : 0;
    return d;
}

// The stored composite, channel by channel, then its transparency (opaque when it has none).
std::vector<std::vector<uint16_t>> storedComposite(const common::ByteSource& source, const psd::Document& doc,
                                                   int channels) {
    const psd::Header& h = doc.header;
    const convert::PagePlan plan = convert::planPage(doc);
    const psd::CompositeDecoder decoder(source, doc.imageDataOffset, h);
    std::vector<uint8_t> rows(h.rowBytes() * h.height);
    std::vector<std::vector<uint16_t>> planes;
    std::vector<unsigned> wanted;
    for (int c = 0; c < channels; ++c) wanted.push_back(unsigned(c));
    if (plan.alphaChannel) wanted.push_back(*plan.alphaChannel);
    for (unsigned ch : wanted) {
        decoder.decodeRows(ch, 0, h.height, rows.data());
        std::vector<uint16_t> plane(size_t(h.width) * h.height);
        const bool isAlpha = plan.alphaChannel && ch == *plan.alphaChannel;
        for (size_t i = 0; i < plane.size(); ++i) {
            if (h.depth == 32) {
                const uint32_t bits = uint32_t(rows[4 * i]) << 24 | uint32_t(rows[4 * i + 1]) << 16 |
                                      uint32_t(rows[4 * i + 2]) << 8 | rows[4 * i + 3];
                float f;
                std::memcpy(&f, &bits, 4);
                plane[i] = isAlpha ? uint16_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 65535)) : common::linearToDisplay16(f);
            } else {
                plane[i] = h.depth == 16 ? uint16_t(rows[2 * i] << 8 | rows[2 * i + 1]) : rows[i];
            }
        }
        planes.push_back(plane);
    }
    if (!plan.alphaChannel) planes.emplace_back(size_t(h.width) * h.height, h.depth == 8 ? 255 : 65535);
    return planes;
}

// psdconvert paints the page in bands of rows; every band must join its neighbours exactly.
bool bandsMatchWholePage(const common::ByteSource& source, const psd::Document& doc, const compose::Canvas& whole,
                         int channels) {
    const int32_t band = 7;  // odd, so bands cut layers and masks at odd rows
    compose::BandPainter painter(source, doc, band);
    for (int32_t top = 0; top < int32_t(doc.header.height); top += band) {
        const compose::Canvas part = painter.paint(top, std::min<int32_t>(top + band, int32_t(doc.header.height)));
        const size_t offset = size_t(top) * doc.header.width;
        if (!std::equal(part.alpha.begin(), part.alpha.end(), whole.alpha.begin() + offset)) return false;
        if (!std::equal(part.color.begin(), part.color.end(), whole.color.begin() + offset * size_t(channels))) return false;
    }
    return true;
}

bool mentions(const std::vector<std::string>& warnings, const std::string& what) {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& w) { return w.find(what) != std::string::npos; });
}

}  // namespace

// Every layered document with a real composite that the painter handles (8- and 16-bit RGB,
// CMYK, gray; 32-bit RGB and gray). Documents holding a layer kind the painter leaves out must say so in a warning;
// all others must match their stored composite.
TEST(CorpusComposite, LayersPaintTheStoredComposite) {
    const fs::path root = corpusRoot();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) GTEST_SKIP() << "no Photoshop documents at " << root << " (set VELLORAN_PSD_CORPUS)";
    // Layer kinds the documents hold that are not painted, by document.
    // Layers stored without pixels: gradient fills of 16- and 32-bit documents, and the shape
    // layers of 32-bit documents (kept only as vector outlines).
    const std::map<std::string, std::string> leftOut = {
        {"colormodes/4x4_16bit_rgb.psd", "gradient fill"},
        {"colormodes/4x4_16bit_cmyk.psd", "gradient fill"},
        {"colormodes/4x4_16bit_grayscale.psd", "gradient fill"},
        {"colormodes/4x4_32bit_rgb.psd", "gradient fill"},
        {"colormodes/4x4_32bit_grayscale.psd", "gradient fill"},
        {"32bit.psd", "shape layer stored without its pixels"},
        {"300dpi.psd", "shape layer stored without its pixels"},
        {"300dpi.psb", "shape layer stored without its pixels"},
        {"transparentbg.psd", "shape layer stored without its pixels"},
    };
    int compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".psd" && ext != ".psb")) continue;
        const std::string name = fs::relative(e.path(), root).generic_string();
        const common::FileSource source(e.path().string());
        const psd::Document doc = psd::readDocument(source);
        const int channels = compose::paintedChannels(doc.header);
        if (doc.layers.layerCount == 0 || doc.resources.hasRealMergedData == false || channels == 0) continue;
        SCOPED_TRACE(name);
        const compose::PaintedImage painted = compose::paintLayers(source, doc);
        const Difference d = compare(compose::storedPlanes(painted.image, doc.header.depth),
                                     storedComposite(source, doc, channels), doc.header.depth);
        const auto out = leftOut.find(name);
        const bool matches = d.beyondShare <= kAllowedShare;
        std::printf("[ compose ] %-45s max %3d levels, %6.3f%% beyond %d  %s\n", name.c_str(), d.maxDiff,
                    d.beyondShare * 100, kTolerance, matches ? "matches" : "differs");
        for (const std::string& w : painted.warnings) std::printf("[ compose ]     %s\n", w.c_str());
        EXPECT_TRUE(bandsMatchWholePage(source, doc, painted.image, channels)) << "bands differ from the whole page";
        if (out != leftOut.end()) {
            EXPECT_TRUE(mentions(painted.warnings, out->second)) << "expected a warning naming " << out->second;
        } else {
            EXPECT_TRUE(matches) << d.beyondShare * 100 << "% of samples differ by more than " << kTolerance
                                 << " levels (largest " << d.maxDiff << ")";
            ++compared;
        }
    }
    EXPECT_GT(compared, 10);
}

namespace {

struct Netpbm {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> samples;
};

// Binary PGM (P5) or PPM (P6) with 8-bit samples.
Netpbm readNetpbm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    Netpbm image;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    image.components = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    if (!in || image.components == 0 || max != 255) return {};
    image.samples.resize(size_t(image.width) * image.height * image.components);
    in.read(reinterpret_cast<char*>(image.samples.data()), std::streamsize(image.samples.size()));
    if (!in) return {};
    return image;
}

int run(const std::string& command, std::string& output) {
    output.clear();
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) output.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

// Documents saved without a real composite: psdconvert paints their layers; the image in the
// PDF, blended over white by its soft mask, must match psd-tools' rendering of the same layers.
TEST(CorpusComposite, DocumentsWithoutCompositeBecomeTheirLayers) {
    const fs::path root = corpusRoot();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) GTEST_SKIP() << "no Photoshop documents at " << root << " (set VELLORAN_PSD_CORPUS)";
    std::string out;
    if (run("/usr/bin/python3 -c 'import psd_tools, numpy'", out) != 0)
        GTEST_SKIP() << "psd-tools is not installed (python3-psd-tools): " << out;
    if (run("pdfimages -v", out) != 0) GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
    const fs::path work = fs::temp_directory_path() / ("compose-corpus-" + std::to_string(::getpid()));
    fs::create_directories(work);
    int converted = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".psd" && ext != ".psb")) continue;
        const common::FileSource source(e.path().string());
        const psd::Document doc = psd::readDocument(source);
        if (doc.resources.hasRealMergedData != false || doc.layers.layerCount == 0) continue;
        const std::string name = fs::relative(e.path(), root).generic_string();
        SCOPED_TRACE(name);
        const fs::path dir = work / std::to_string(converted++);
        fs::create_directories(dir);
        const fs::path pdf = dir / "page.pdf";
        ASSERT_EQ(run(std::string(PSDCONVERT_EXE) + " -out pdf -o " + quote(pdf.string()) + " " + quote(e.path().string()), out), 0) << out;
        EXPECT_EQ(out, "") << "no layer of these documents should need a warning";
        ASSERT_EQ(run("pdfimages " + quote(pdf.string()) + " " + quote((dir / "img").string()), out), 0) << out;
        ASSERT_EQ(run("/usr/bin/python3 " + quote(PSD_TOOLS_COMPOSITE_SCRIPT) + " " + quote(e.path().string()) + " " +
                          quote((dir / "reference.ppm").string()), out), 0) << out;
        const Netpbm color = readNetpbm(dir / "img-000.ppm");
        // The soft mask, absent when the page is opaque; pdfimages names it .ppm or .pgm.
        Netpbm mask = readNetpbm(dir / "img-001.pgm");
        if (!mask.components) mask = readNetpbm(dir / "img-001.ppm");
        const Netpbm reference = readNetpbm(dir / "reference.ppm");
        ASSERT_EQ(color.components, 3);
        ASSERT_EQ(color.width, reference.width);
        ASSERT_EQ(color.height, reference.height);
        int maxDiff = 0;
        for (size_t p = 0; p < size_t(color.width) * color.height; ++p) {
            const double a = mask.components ? mask.samples[p * size_t(mask.components)] / 255.0 : 1.0;
            for (int c = 0; c < 3; ++c) {
                const double matted = color.samples[p * 3 + c] * a + 255.0 * (1.0 - a);
                maxDiff = std::max(maxDiff, int(std::lround(std::fabs(matted - reference.samples[p * 3 + c]))));
            }
        }
        std::printf("[ compose ] %-45s no composite: page vs psd-tools, max %d levels\n", name.c_str(), maxDiff);
        EXPECT_LE(maxDiff, kTolerance);
    }
    fs::remove_all(work, ec);
    EXPECT_GT(converted, 0) << "the corpus should hold documents saved without a real composite";
}
