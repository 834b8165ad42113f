#pragma once
// Writes a one-page PDF that holds one image, streaming the image row band by row band.
// The reader of the document hands over samples already in PDF form; this class only
// predicts, compresses and lays out the file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pdf {

class RowSource;

enum class ColorSpace { Gray, RGB, CMYK, Lab, Indexed };

struct ImageSpec {
    uint32_t width = 0;   // pixels
    uint32_t height = 0;  // pixels
    double pageWidthPt = 0;   // page size in PDF points (1/72 inch)
    double pageHeightPt = 0;

    ColorSpace space = ColorSpace::RGB;
    int components = 3;        // samples per pixel of the colour image (1 for Indexed)
    int bitsPerComponent = 8;  // 1, 8 or 16

    // Indexed: the base colour space is DeviceRGB, palette = RGB triples (up to 256 entries).
    std::vector<uint8_t> palette;
    // Lab: the /Range of a* and b* (amin, amax, bmin, bmax); white point D50.
    double labRange[4] = {-128, 127, -128, 127};
    // An ICC profile; used as ICCBased when embedsIccProfile() says it fits the samples.
    std::vector<uint8_t> iccProfile;
    // Optional /Decode array for the colour image (empty: the default).
    std::vector<double> decode;

    bool hasAlpha = false;  // an SMask follows, 1 component, same bitsPerComponent

    std::string title;        // document information: Title (UTF-8)
    std::string producer;     // document information: Producer (UTF-8)

    // Seconds since 1970 UTC for /CreationDate; 0 means now.
    int64_t creationTime = 0;
    // Deflate effort, 0 (fastest) to 9 (smallest file); kFastestLevel picks the level that
    // compresses these samples fastest with this build's deflate library.
    static constexpr int kFastestLevel = -1;
    int compressionLevel = kFastestLevel;
    // Threads compressing the colour image: 0 one per processor core (at most 8), 1 none
    // besides the caller's. A batch running several conversions at once may want fewer.
    unsigned compressionThreads = 0;
};

// True when spec.iccProfile will be embedded (ICCBased): the profile's header must be well formed
// and name the colour space of the samples ('GRAY', 'RGB ', 'CMYK'; for Indexed, the RGB
// palette). Otherwise the image uses the Device space and the profile is left out. Lab images
// always use PDF's own Lab space, which already fixes their colours.
bool embedsIccProfile(const ImageSpec& spec);

// Sample layout of a row handed to writeRows:
//  - components interleaved per pixel, in the colour space's order;
//  - 16-bit samples big-endian; 1-bit samples packed most significant bit first,
//    each row padded to a whole byte;
//  - alpha rows (when hasAlpha) are separate, one sample per pixel at the same depth.
class ImageWriter {
public:
    // Creates the output through a temporary file beside `outputPath`; nothing appears at
    // `outputPath` until finish() succeeds. Every method throws std::runtime_error with a
    // user-readable message on failure (an image it cannot store, a folder that cannot be written,
    // a full disk); after a failure the writer only accepts destruction.
    ImageWriter(const std::string& outputPath, const ImageSpec& spec);
    ~ImageWriter();  // removes the temporary file unless finish() succeeded
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // Appends `rowCount` rows; `alpha` is null unless spec.hasAlpha.
    void writeRows(const uint8_t* color, const uint8_t* alpha, uint32_t rowCount);
    // Writes every row of the image at once from `source`, in place of writeRows: bands of
    // `bandRows` rows (0: about two megabytes) are read, predicted and compressed on
    // spec.compressionThreads threads at once. With a deflate backend that cannot compress in
    // pieces the bands are read and written one after another on the caller's thread.
    void writeImage(const RowSource& source, uint32_t bandRows = 0);
    // Completes the file and renames it over outputPath (a read-only older file is replaced).
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pdf
