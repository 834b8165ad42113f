// Conformance over real Photoshop documents (kept outside the repository, see
// VELLORAN_PSD_CORPUS). For each document psdconvert's PDF is checked against an independent
// reading by psd-tools and Pillow (psd_reference.py):
//  - documents without a real composite are painted from their layers or refused with the
//    message that says so;
//  - image size, colour space, components, bits per component, resolution and soft mask, as
//    poppler's pdfimages reports them;
//  - the image samples, decoded by qpdf, sample for sample against psd-tools' channel data;
//  - the page rendered by pdftoppm against Pillow's rendering of the stored composite.

#include "ShellTools.h"
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::path corpusRoot() {
    if (const char* env = std::getenv("VELLORAN_PSD_CORPUS")) return env;
    return VELLORAN_PSD_CORPUS;
}

std::vector<std::string> corpusDocuments() {
    std::vector<std::string> docs;
    std::error_code ec;
    if (!fs::is_directory(corpusRoot(), ec)) return docs;
    for (const auto& e : fs::recursive_directory_iterator(corpusRoot(), ec)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".psd" || ext == ".psb"))
            docs.push_back(fs::relative(e.path(), corpusRoot()).string());
    }
    std::sort(docs.begin(), docs.end());
    return docs;
}

using shelltools::quote;
using shelltools::slurp;

// Runs a shell command; returns its exit status, with stdout and stderr in `output`.
int shell(const std::string& cmd, const fs::path& outputFile, std::string* output = nullptr) {
    const int status = std::system((cmd + " >" + quote(outputFile) + " 2>&1 </dev/null").c_str());
    if (output) *output = slurp(outputFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, std::string> readInfo(const fs::path& p) {
    std::map<std::string, std::string> info;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return info;
}

struct ListedImage {
    std::string type, color;
    int width = 0, height = 0, comp = 0, bpc = 0, object = 0, xppi = 0, yppi = 0;
};

// Rows of `pdfimages -list`.
std::vector<ListedImage> parseList(const std::string& text) {
    std::vector<ListedImage> images;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        ListedImage im;
        std::string page, num, enc, interp, id;
        row >> page >> num >> im.type >> im.width >> im.height >> im.color >> im.comp >> im.bpc >> enc >> interp >>
            im.object >> id >> im.xppi >> im.yppi;
        if (row) images.push_back(im);
    }
    return images;
}

struct Ppm {
    int width = 0, height = 0;
    std::string pixels;
};

Ppm readPpm(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Ppm ppm;
    in >> magic >> ppm.width >> ppm.height >> maxval;
    in.get();
    ppm.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (magic != "P6" || maxval != 255) ppm.width = ppm.height = 0;
    return ppm;
}

struct Expected {
    std::string color;
    int comp;
};

Expected expectedColor(const std::map<std::string, std::string>& info) {
    const std::string mode = info.at("mode");
    const int n = std::stoi(info.at("colour_channels"));
    if (mode == "RGB") return {"rgb", 3};
    if (mode == "CMYK") return {"cmyk", 4};
    if (mode == "LAB") return {"lab", 3};
    if (mode == "INDEXED") return {"index", 1};
    if (mode == "MULTICHANNEL") return {n == 4 ? "cmyk" : n == 3 ? "rgb" : "gray", n};
    return {"gray", 1};  // Bitmap, Grayscale, Duotone
}

// Largest difference between two big-endian sample strings of `bytesPerSample`.
long maxSampleDifference(const std::string& a, const std::string& b, int bytesPerSample) {
    long worst = 0;
    for (size_t i = 0; i + bytesPerSample <= a.size() && i + bytesPerSample <= b.size(); i += bytesPerSample) {
        long x = 0, y = 0;
        for (int k = 0; k < bytesPerSample; ++k) {
            x = x << 8 | uint8_t(a[i + k]);
            y = y << 8 | uint8_t(b[i + k]);
        }
        worst = std::max(worst, std::labs(x - y));
    }
    return worst;
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, MatchesTheIndependentReading) {
    const std::string& name = GetParam();
    if (name.empty()) GTEST_SKIP() << "no Photoshop documents at " << corpusRoot() << " (set VELLORAN_PSD_CORPUS)";
    const fs::path doc = corpusRoot() / name;
    std::string safe = name;
    std::replace(safe.begin(), safe.end(), '/', '_');
    const fs::path dir = fs::temp_directory_path() / ("psd-conformance-" + std::to_string(::getpid()) + "-" + safe);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path log = dir / "log.txt";
    std::string out;

    const int ref = shell("/usr/bin/python3 " + quote(PSD_REFERENCE_SCRIPT) + " " + quote(doc) + " " + quote(dir), log, &out);
    if (ref != 0 && out.find("No module named") != std::string::npos)
        GTEST_SKIP() << "psd-tools is not installed (python3-psd-tools): " << out;
    ASSERT_EQ(ref, 0) << out;
    const auto info = readInfo(dir / "info.txt");

    const fs::path pdf = dir / "page.pdf";
    const int rc = shell(quote(PSDCONVERT_EXE) + " -out pdf -o " + quote(pdf) + " " + quote(doc), log, &out);
    if (info.at("has_composite") == "0") {
        // No real stored composite: psdconvert either paints the layers (checked by the
        // compositor's own tests; here only that the result is a sound PDF of the right size)
        // or refuses with the message that says why.
        if (rc != 0) {
            EXPECT_EQ(rc, 1);
            EXPECT_NE(out.find("has no flattened image"), std::string::npos) << out;
            EXPECT_FALSE(fs::exists(pdf));
            std::printf("[ conformance ] %s: refused (no flattened image)\n", name.c_str());
        } else {
            EXPECT_EQ(shell("qpdf --check " + quote(pdf), log, &out), 0) << out;
            ASSERT_EQ(shell("pdfimages -list " + quote(pdf), log, &out), 0) << out;
            const auto images = parseList(out);
            ASSERT_FALSE(images.empty()) << out;
            EXPECT_EQ(images[0].width, std::stoi(info.at("width")));
            EXPECT_EQ(images[0].height, std::stoi(info.at("height")));
            std::printf("[ conformance ] %s: no flattened image; layers painted\n", name.c_str());
        }
        fs::remove_all(dir);
        return;
    }
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(shell("qpdf --check " + quote(pdf), log, &out), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;

    // What poppler sees.
    ASSERT_EQ(shell("pdfimages -list " + quote(pdf), log, &out), 0) << out;
    const auto images = parseList(out);
    const bool alpha = info.at("alpha") == "1";
    ASSERT_EQ(images.size(), alpha ? 2u : 1u) << out;
    const ListedImage& image = images[0];
    const int width = std::stoi(info.at("width")), height = std::stoi(info.at("height"));
    const int depth = std::stoi(info.at("depth"));
    const Expected expected = expectedColor(info);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_TRUE(image.color == expected.color || image.color == "icc") << image.color << " for " << info.at("mode");
    EXPECT_EQ(image.comp, expected.comp);
    EXPECT_EQ(image.bpc, depth == 32 ? 16 : depth);
    EXPECT_EQ(image.xppi, int(std::lround(std::stod(info.at("ppi_x")))));
    EXPECT_EQ(image.yppi, int(std::lround(std::stod(info.at("ppi_y")))));
    if (alpha) {
        EXPECT_EQ(images[1].type, "smask");
        EXPECT_EQ(images[1].bpc, image.bpc);
    }

    // Sample for sample. Where the white matting is taken off or 32-bit values are brought to
    // 16 bits, the two sides round differently by at most one code.
    const int bytes = image.bpc == 16 ? 2 : 1;
    const long tolerance = (alpha || depth == 32) ? 1 : 0;
    const auto compareStream = [&](int object, const fs::path& expectedFile, const char* what) {
        ASSERT_EQ(shell("qpdf --show-object=" + std::to_string(object) + " --filtered-stream-data " + quote(pdf),
                        dir / "stream.bin"),
                  0);
        const std::string samples = slurp(dir / "stream.bin");
        const std::string reference = slurp(expectedFile);
        ASSERT_EQ(samples.size(), reference.size()) << what;
        EXPECT_LE(maxSampleDifference(samples, reference, bytes), tolerance) << what;
    };
    compareStream(image.object, dir / "samples.bin", "colour samples");
    if (alpha) {
        // pdfimages lists the soft mask under its parent's number; the parent names it.
        std::string dict;
        shell("qpdf --show-object=" + std::to_string(image.object) + " " + quote(pdf), log, &dict);
        const size_t at = dict.find("/SMask ");
        ASSERT_NE(at, std::string::npos) << dict;
        compareStream(std::stoi(dict.substr(at + 7)), dir / "alpha.bin", "soft mask samples");
    }

    // The page as a viewer shows it, against Pillow's rendering. Rendered at four device pixels
    // per image pixel and sampled at the centre of each, so that the renderer's smoothing of
    // image edges does not blur the comparison.
    ASSERT_EQ(shell("pdftoppm -singlefile -scale-to-x " + std::to_string(4 * width) + " -scale-to-y " +
                        std::to_string(4 * height) + " " + quote(pdf) + " " + quote(dir / "page"),
                    log, &out),
              0)
        << out;
    const Ppm rendered = readPpm(dir / "page.ppm");
    const Ppm reference = readPpm(dir / "render.ppm");
    ASSERT_EQ(rendered.width, 4 * width);
    ASSERT_EQ(rendered.height, 4 * height);
    ASSERT_EQ(reference.pixels.size(), size_t(width) * height * 3);
    Ppm page{width, height, std::string(reference.pixels.size(), '\0')};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                page.pixels[(size_t(y) * width + x) * 3 + c] =
                    rendered.pixels[((size_t(4 * y + 2) * 4 * width) + 4 * x + 2) * 3 + c];
    double sum = 0;
    int worst = 0;
    for (size_t i = 0; i < page.pixels.size(); ++i) {
        const int d = std::abs(int(uint8_t(page.pixels[i])) - int(uint8_t(reference.pixels[i])));
        sum += d;
        worst = std::max(worst, d);
    }
    const double mean = sum / double(page.pixels.size());
    // Poppler and Pillow (LittleCMS) convert CMYK and Lab to the screen by different routes, so
    // those get a wider margin; their exact values are held by the sample comparison above.
    const bool managed = expected.color == "cmyk" || expected.color == "lab";
    EXPECT_LE(mean, managed ? 6.0 : 1.0) << "mean difference of the rendered page";
    // Photoshop mattes a 32-bit document's semi-transparent pixels in linear light, a viewer
    // blends the soft mask in display values: such pixels legitimately differ, so only the
    // mean holds for them.
    if (!(alpha && depth == 32)) EXPECT_LE(worst, managed ? 40 : 3) << "largest difference of the rendered page";
    RecordProperty("render_mean_difference", std::to_string(mean));
    RecordProperty("render_max_difference", std::to_string(worst));
    std::printf("[ conformance ] %s: converted, samples match, render mean %.3f max %d\n", name.c_str(), mean, worst);
    fs::remove_all(dir);
}

std::vector<std::string> parameters() {
    auto docs = corpusDocuments();
    if (docs.empty()) docs.push_back("");  // one test that says why it is skipped
    return docs;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Conformance, ::testing::ValuesIn(parameters()), [](const auto& info) {
    std::string n = info.param.empty() ? "corpus_missing" : info.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
