#include "pdf/PdfImageWriter.h"

#include "common/BandRows.h"
#include "deflate/Deflate.h"
#include "pdf/AtomicOutputFile.h"
#include "pdf/IccProfile.h"
#include "pdf/ImageStreamEncoder.h"
#include "pdf/ParallelBandEncoder.h"
#include "pdf/PdfObjectWriter.h"
#include "pdf/PdfSyntax.h"
#include "pdf/RowSource.h"
#include "pdf/SpillBuffer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace pdf {
namespace {

// Viewers refuse page sides over 200 inches; larger pages are described in bigger units.
constexpr double kMaxPageSideUnits = 14400;
// Compressed alpha beyond this waits in a temporary file instead of memory.
constexpr size_t kAlphaMemoryLimit = size_t(64) << 20;

int componentsOf(ColorSpace space) {
    switch (space) {
    case ColorSpace::Gray: return 1;
    case ColorSpace::RGB: return 3;
    case ColorSpace::CMYK: return 4;
    case ColorSpace::Lab: return 3;
    case ColorSpace::Indexed: return 1;
    }
    return 0;
}

const char* deviceSpaceName(ColorSpace space) {
    switch (space) {
    case ColorSpace::Gray: return "/DeviceGray";
    case ColorSpace::CMYK: return "/DeviceCMYK";
    default: return "/DeviceRGB";
    }
}

IccColorSpace iccSpaceFor(ColorSpace space) {
    switch (space) {
    case ColorSpace::Gray: return IccColorSpace::Gray;
    case ColorSpace::RGB:
    case ColorSpace::Indexed: return IccColorSpace::RGB;  // Indexed: the palette's colours
    case ColorSpace::CMYK: return IccColorSpace::CMYK;
    case ColorSpace::Lab: return IccColorSpace::Unknown;
    }
    return IccColorSpace::Unknown;
}

uint64_t rowBytesOf(uint32_t width, int components, int bitsPerComponent) {
    return (uint64_t(width) * uint64_t(components) * uint64_t(bitsPerComponent) + 7) / 8;
}

// The problems a document reader could hand over; the message names the output file.
void validate(const ImageSpec& s, const std::string& outputPath) {
    auto fail = [&outputPath](const std::string& what) {
        throw std::runtime_error("cannot write " + outputPath + ": " + what);
    };
    if (s.width == 0 || s.height == 0) fail("the image has no pixels");
    if (!(std::isfinite(s.pageWidthPt) && std::isfinite(s.pageHeightPt) && s.pageWidthPt > 0 &&
          s.pageHeightPt > 0))
        fail("the page size must be positive");
    if (s.bitsPerComponent != 1 && s.bitsPerComponent != 8 && s.bitsPerComponent != 16)
        fail(std::to_string(s.bitsPerComponent) + "-bit samples cannot be stored (1, 8 or 16 only)");
    if (s.components != componentsOf(s.space))
        fail(std::to_string(s.components) + " samples per pixel do not match the colour space");
    if (s.space == ColorSpace::Indexed) {
        if (s.palette.empty() || s.palette.size() % 3 != 0 || s.palette.size() > 256 * 3)
            fail("the colour table must hold 1 to 256 RGB entries");
        if (s.bitsPerComponent == 16) fail("an indexed image cannot have 16-bit samples");
    }
    if (s.space == ColorSpace::Lab &&
        !(s.labRange[0] < s.labRange[1] && s.labRange[2] < s.labRange[3]))
        fail("the Lab a*/b* ranges are empty");
    if (!s.decode.empty() && s.decode.size() != size_t(2 * s.components))
        fail("the Decode array needs 2 values per sample");
    for (double v : s.decode)
        if (!std::isfinite(v)) fail("the Decode array holds a value that is not a number");
    if (rowBytesOf(s.width, s.components, s.bitsPerComponent) > SIZE_MAX / 2)
        fail("the image is too wide for this build of the converter");
}

std::string numberArray(const double* values, size_t count) {
    std::string out = "[";
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += formatNumber(values[i]);
    }
    return out + "]";
}

// With a leading space, to be appended to a dictionary.
std::string decodeParms(int colors, int bitsPerComponent, uint32_t columns) {
    return " /DecodeParms << /Predictor 12 /Colors " + std::to_string(colors) +
           " /BitsPerComponent " + std::to_string(bitsPerComponent) + " /Columns " +
           std::to_string(columns) + " >>";
}

std::string ref(int object) { return std::to_string(object) + " 0 R"; }

// The 16-byte file identifier only has to differ between files; the output path, the time
// and system randomness make it do so.
std::vector<uint8_t> makeFileId(const std::string& path, int64_t time) {
    std::random_device device;
    uint64_t state = (uint64_t(device()) << 32) ^ device() ^ std::hash<std::string>{}(path) ^
                     (uint64_t(time) * 0x9E3779B97F4A7C15ULL) ^ uint64_t(::getpid());
    auto next = [&state] {  // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    std::vector<uint8_t> id(16);
    for (size_t i = 0; i < id.size(); i += 8) {
        const uint64_t v = next();
        for (size_t b = 0; b < 8; ++b) id[i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return id;
}

bool usesPredictor(const ImageSpec& s) {
    // Differences between palette indices mean nothing, and 1-bit rows gain little.
    return s.bitsPerComponent >= 8 && s.space != ColorSpace::Indexed;
}

}  // namespace

bool embedsIccProfile(const ImageSpec& spec) {
    if (spec.iccProfile.empty()) return false;
    const IccColorSpace wanted = iccSpaceFor(spec.space);
    return wanted != IccColorSpace::Unknown && iccDataColorSpace(spec.iccProfile) == wanted;
}

struct ImageWriter::Impl {
    Impl(const std::string& path, const ImageSpec& s, const std::string& version)
        : spec(s), outputPath(path), file(path), objects(file, version) {}

    ImageSpec spec;
    std::string outputPath;
    AtomicOutputFile file;
    PdfObjectWriter objects;

    int catalog = 0, pages = 0, page = 0, contents = 0, info = 0, icc = 0;
    int image = 0, imageLength = 0, smask = 0;
    int64_t creationTime = 0;

    uint64_t colorRowBytes = 0;
    uint64_t alphaRowBytes = 0;
    uint32_t rowsWritten = 0;
    // writeRows compresses through these, made on its first call; writeImage needs neither.
    std::optional<ImageStreamEncoder> color;
    std::optional<SpillBuffer> alphaBytes;
    std::optional<ImageStreamEncoder> alpha;
    uint64_t colorCompressed = 0;  // bytes of the colour image stream written
    bool failed = false;
    bool finished = false;

    std::string colorSpace() const;
    void writeLeadingObjects(double unit);
    void beginImage();
    void startRowEncoders();
    void writeBands(const RowSource& source, uint32_t bandRows);
    void writeSoftMask();
    [[noreturn]] void fail(const std::string& what) {
        failed = true;
        throw std::runtime_error("cannot write " + outputPath + ": " + what);
    }
};

std::string ImageWriter::Impl::colorSpace() const {
    const std::string device = deviceSpaceName(spec.space);
    const std::string calibrated = icc ? "[/ICCBased " + ref(icc) + "]" : device;
    switch (spec.space) {
    case ColorSpace::Lab:
        return "[/Lab << /WhitePoint [0.9642 1 0.8249] /Range " + numberArray(spec.labRange, 4) +
               " >>]";
    case ColorSpace::Indexed:
        return "[/Indexed " + calibrated + " " + std::to_string(spec.palette.size() / 3 - 1) +
               " " + hexString(spec.palette.data(), spec.palette.size()) + "]";
    default: return calibrated;
    }
}

void ImageWriter::Impl::writeLeadingObjects(double unit) {
    const std::string width = formatNumber(spec.pageWidthPt / unit);
    const std::string height = formatNumber(spec.pageHeightPt / unit);

    objects.writeObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    objects.writeObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    objects.writeObject(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " +
                                  width + " " + height + "]" +
                                  (unit != 1 ? " /UserUnit " + formatNumber(unit) : "") +
                                  " /Resources << /XObject << /Im0 " + ref(image) +
                                  " >> >> /Contents " + ref(contents) + " >>");
    // The image space is the unit square; scale it to the whole page.
    const std::string drawing = "q\n" + width + " 0 0 " + height + " 0 0 cm\n/Im0 Do\nQ\n";
    objects.writeStream(contents, "", reinterpret_cast<const uint8_t*>(drawing.data()),
                        drawing.size());

    std::string infoDict = "<<";
    if (!spec.title.empty()) infoDict += " /Title " + textString(spec.title);
    if (!spec.producer.empty()) infoDict += " /Producer " + textString(spec.producer);
    infoDict += " /CreationDate " + literalString(pdfDate(creationTime)) + " >>";
    objects.writeObject(info, infoDict);

    if (icc) {
        const int n = iccComponentCount(iccSpaceFor(spec.space));
        const std::vector<uint8_t> packed = deflate::zlibCompress(
            spec.iccProfile.data(), spec.iccProfile.size(), deflate::kMaxLevel);
        const char* alternate = n == 1 ? "/DeviceGray" : n == 4 ? "/DeviceCMYK" : "/DeviceRGB";
        objects.writeStream(icc, "/N " + std::to_string(n) + " /Alternate " + alternate +
                                     " /Filter /FlateDecode",
                            packed.data(), packed.size());
    }
}

void ImageWriter::Impl::beginImage() {
    const bool predict = usesPredictor(spec);
    std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(spec.width) +
                       " /Height " + std::to_string(spec.height) + " /ColorSpace " +
                       colorSpace() + " /BitsPerComponent " +
                       std::to_string(spec.bitsPerComponent);
    if (!spec.decode.empty())
        dict += " /Decode " + numberArray(spec.decode.data(), spec.decode.size());
    if (smask) dict += " /SMask " + ref(smask);
    dict += " /Filter /FlateDecode";
    if (predict) dict += decodeParms(spec.components, spec.bitsPerComponent, spec.width);
    dict += " /Length " + ref(imageLength) + " >>\nstream\n";
    objects.beginObject(image);
    file.write(dict);

    colorRowBytes = rowBytesOf(spec.width, spec.components, spec.bitsPerComponent);
    if (spec.compressionLevel == ImageSpec::kFastestLevel)
        spec.compressionLevel = deflate::fastestLevelForImages(spec.bitsPerComponent);
    if (spec.hasAlpha) {
        alphaRowBytes = rowBytesOf(spec.width, 1, spec.bitsPerComponent);
        // Beside the PDF's temporary file, on the disk chosen for the output.
        alphaBytes.emplace(file.scratchFolder(), kAlphaMemoryLimit);
    }
}

void ImageWriter::Impl::startRowEncoders() {
    color.emplace(colorRowBytes, usesPredictor(spec), spec.compressionLevel, spec.compressionThreads,
                  [this](const uint8_t* p, size_t n) {
                      file.write(p, n);
                      colorCompressed += n;
                  });
    if (spec.hasAlpha) {
        // One sample per pixel against three or four: the caller's thread keeps up with it.
        alpha.emplace(alphaRowBytes, spec.bitsPerComponent >= 8, spec.compressionLevel, 1,
                      [this](const uint8_t* p, size_t n) { alphaBytes->append(p, n); });
    }
}

void ImageWriter::Impl::writeBands(const RowSource& source, uint32_t bandRows) {
    if (!deflate::piecesSupported()) {
        // One band after another through writeRows' encoders, on this thread.
        const uint32_t band = bandRows ? std::min(bandRows, spec.height)
                                       : common::bandRows(colorRowBytes, spec.height, common::kPageBandBytes);
        std::vector<uint8_t> colorRows(size_t(band) * colorRowBytes);
        std::vector<uint8_t> alphaRows(size_t(band) * alphaRowBytes);
        startRowEncoders();
        for (uint32_t first = 0; first < spec.height; first += band) {
            const uint32_t count = std::min(band, spec.height - first);
            source.readRows(first, count, colorRows.data(), spec.hasAlpha ? alphaRows.data() : nullptr);
            color->writeRows(colorRows.data(), count);
            if (alpha) alpha->writeRows(alphaRows.data(), count);
        }
        return;
    }
    ParallelBandEncoder encoder(source, spec.height, bandRows, spec.compressionLevel,
                                spec.compressionThreads);
    EncodedStream colorStream{colorRowBytes, usesPredictor(spec), [this](const uint8_t* p, size_t n) {
                                  file.write(p, n);
                                  colorCompressed += n;
                              }};
    std::optional<EncodedStream> alphaStream;
    if (spec.hasAlpha)
        alphaStream = EncodedStream{alphaRowBytes, spec.bitsPerComponent >= 8,
                                    [this](const uint8_t* p, size_t n) { alphaBytes->append(p, n); }};
    encoder.encode(std::move(colorStream), std::move(alphaStream));
}

void ImageWriter::Impl::writeSoftMask() {
    std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(spec.width) +
                       " /Height " + std::to_string(spec.height) +
                       " /ColorSpace /DeviceGray /BitsPerComponent " +
                       std::to_string(spec.bitsPerComponent) + " /Filter /FlateDecode";
    if (spec.bitsPerComponent >= 8) dict += decodeParms(1, spec.bitsPerComponent, spec.width);
    dict += " /Length " + std::to_string(alphaBytes->size()) + " >>\nstream\n";
    objects.beginObject(smask);
    file.write(dict);
    alphaBytes->copyTo(file);
    file.write("\nendstream\n");
    objects.endObject();
}

ImageWriter::ImageWriter(const std::string& outputPath, const ImageSpec& spec) {
    validate(spec, outputPath);
    const double largestSide = std::max(spec.pageWidthPt, spec.pageHeightPt);
    const double unit =
        largestSide > kMaxPageSideUnits ? std::ceil(largestSide / kMaxPageSideUnits * 100) / 100 : 1;
    // 1.5 for 16-bit samples, 1.6 when the page needs /UserUnit.
    impl_ = std::make_unique<Impl>(outputPath, spec, unit != 1 ? "1.6" : "1.5");
    Impl& d = *impl_;
    d.creationTime = spec.creationTime != 0 ? spec.creationTime : int64_t(std::time(nullptr));
    try {
        d.catalog = d.objects.reserve();
        d.pages = d.objects.reserve();
        d.page = d.objects.reserve();
        d.contents = d.objects.reserve();
        d.info = d.objects.reserve();
        if (embedsIccProfile(spec)) d.icc = d.objects.reserve();
        d.image = d.objects.reserve();
        d.imageLength = d.objects.reserve();
        if (spec.hasAlpha) d.smask = d.objects.reserve();
        d.writeLeadingObjects(unit);
        d.beginImage();
    } catch (...) {
        d.failed = true;
        throw;
    }
}

ImageWriter::~ImageWriter() = default;

void ImageWriter::writeRows(const uint8_t* color, const uint8_t* alpha, uint32_t rowCount) {
    Impl& d = *impl_;
    if (d.failed || d.finished) d.fail("the writer was used after it finished or failed");
    if (rowCount == 0) return;
    if (rowCount > d.spec.height - d.rowsWritten)
        d.fail("more rows than the image height of " + std::to_string(d.spec.height));
    if (!color) d.fail("rows without samples");
    if (d.spec.hasAlpha && !alpha) d.fail("rows without their transparency");
    try {
        if (!d.color) d.startRowEncoders();
        d.color->writeRows(color, rowCount);
        if (d.alpha) d.alpha->writeRows(alpha, rowCount);
    } catch (...) {
        d.failed = true;
        throw;
    }
    d.rowsWritten += rowCount;
}

void ImageWriter::writeImage(const RowSource& source, uint32_t bandRows) {
    Impl& d = *impl_;
    if (d.failed || d.finished) d.fail("the writer was used after it finished or failed");
    if (d.rowsWritten != 0) d.fail("writeImage after rows were written");
    try {
        d.writeBands(source, bandRows);
    } catch (...) {
        d.failed = true;
        throw;
    }
    d.rowsWritten = d.spec.height;
}

void ImageWriter::finish() {
    Impl& d = *impl_;
    if (d.failed || d.finished) d.fail("the writer was used after it finished or failed");
    if (d.rowsWritten != d.spec.height)
        d.fail("only " + std::to_string(d.rowsWritten) + " of " + std::to_string(d.spec.height) +
               " rows of the image arrived");
    try {
        if (d.color) d.color->finish();  // writeImage has finished its streams already
        d.file.write("\nendstream\n");
        d.objects.endObject();
        d.objects.writeObject(d.imageLength, std::to_string(d.colorCompressed));
        if (d.alpha) d.alpha->finish();
        if (d.alphaBytes) d.writeSoftMask();
        d.objects.finish(d.catalog, d.info, makeFileId(d.outputPath, d.creationTime));
        d.file.commit();
    } catch (...) {
        d.failed = true;
        throw;
    }
    d.finished = true;
}

}  // namespace pdf
