// ImageWriter::writeImage: bands read from a RowSource on several threads and compressed as
// pieces of one stream must give exactly the samples, at every band height and thread count,
// and a band that fails must fail the whole image without leaving a file.
#include "PdfInspector.h"
#include "TestFiles.h"
#include "WriterFixtures.h"
#include "compose/Parallel.h"
#include "deflate/Deflate.h"
#include "pdf/RowSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using pdf::ColorSpace;
using namespace pdftest;

namespace {

// Rows of a TestImage; records which threads asked and fails at `failAtRow` when set.
class ImageRows final : public pdf::RowSource {
public:
    // The default −1 never matches: first is promoted to int64_t and every row is at least 0.
    explicit ImageRows(const TestImage& image, int64_t failAtRow = -1)
        : image_(image), failAtRow_(failAtRow) {}

    // Band tasks call this concurrently: the thread set needs the mutex, while the row count is
    // atomic.
    void readRows(uint32_t first, uint32_t count, uint8_t* color, uint8_t* alpha) const override {
        {
            std::lock_guard lock(mutex_);
            threads_.insert(std::this_thread::get_id());
        }
        // Counted before the failure check, so a failing band still adds its rows.
        rowsRead_ += count;
        // Throws before copying anything, so the writer gets no data for the damaged band.
        if (failAtRow_ >= first && failAtRow_ < int64_t(first) + count)
            throw std::runtime_error("damaged row " + std::to_string(failAtRow_));
        // Rows are stored back to back, so row first begins at first × colorRowBytes.
        std::memcpy(color, image_.color.data() + first * image_.colorRowBytes(),
                    count * image_.colorRowBytes());
        // The writer must pass an alpha buffer exactly when the spec has alpha.
        if (image_.spec.hasAlpha) {
            EXPECT_NE(alpha, nullptr);
            std::memcpy(alpha, image_.alpha.data() + first * image_.alphaRowBytes(),
                        count * image_.alphaRowBytes());
        } else {
            EXPECT_EQ(alpha, nullptr);
        }
    }

    // Read after writing, when no band task still runs.
    size_t threadsSeen() const { return threads_.size(); }
    uint64_t rowsRead() const { return rowsRead_; }

private:
    const TestImage& image_;
    int64_t failAtRow_;
    mutable std::mutex mutex_;
    // Mutable because readRows is const yet records every calling thread.
    mutable std::set<std::thread::id> threads_;
    mutable std::atomic<uint64_t> rowsRead_{0};
};

// One parameterised case: the image's shape, the band height given to writeImage, and
// compressionThreads.
struct BandCase {
    const char* name;
    ColorSpace space;
    int bits;
    uint32_t width;
    uint32_t height;
    bool alpha;
    uint32_t bandRows;  // 0: the writer's choice
    unsigned threads;
};

// Static, so the vector outlives the instantiation that refers to it; each name becomes the test
// name.
const std::vector<BandCase>& bandCases() {
    static const std::vector<BandCase> cases = {
        {"Rgb8OneRowBands", ColorSpace::RGB, 8, 31, 17, false, 1, 2},
        {"Rgb8OneBandOneThread", ColorSpace::RGB, 8, 40, 9, false, 9, 1},
        {"Rgb8BandsOfSevenThreeThreads", ColorSpace::RGB, 8, 50, 40, false, 7, 3},
        {"Rgb16AlphaBandsOfFive", ColorSpace::RGB, 16, 33, 26, true, 5, 2},
        {"Cmyk8BandTallerThanImage", ColorSpace::CMYK, 8, 12, 6, false, 100, 4},
        {"Gray1NoPredictor", ColorSpace::Gray, 1, 37, 23, false, 4, 2},
        {"Lab16Alpha", ColorSpace::Lab, 16, 14, 30, true, 3, 2},
        {"Indexed8NoPredictor", ColorSpace::Indexed, 8, 29, 13, false, 2, 2},
        // Megabytes: the writer picks several bands of its own size, more bands than slots.
        {"Rgb16AlphaLargeWritersBands", ColorSpace::RGB, 16, 1500, 1100, true, 0, 2},
        {"Rgb8LargeManyThreads", ColorSpace::RGB, 8, 2000, 700, false, 0, 8},
    };
    return cases;
}

// Builds the case's image with a seed hashed from its name, so cases get different samples.
TestImage imageFor(const BandCase& c) {
    pdf::ImageSpec spec = makeSpec(c.space, c.bits, c.width, c.height);
    spec.hasAlpha = c.alpha;
    spec.compressionThreads = c.threads;
    if (c.space == ColorSpace::Indexed)
        for (int i = 0; i < 256 * 3; ++i) spec.palette.push_back(uint8_t(i * 11));
    return makeTestImage(spec, static_cast<uint32_t>(std::hash<std::string>{}(c.name)));
}

class ImageWriterBands : public testing::TestWithParam<BandCase> {
protected:
    void SetUp() override {
        if (qpdfProgram().empty()) GTEST_SKIP() << "qpdf is not installed";
    }
    ScratchFolder folder;
};

TEST_P(ImageWriterBands, SamplesComeBackExactlyAndQpdfIsSatisfied) {
    const BandCase& c = GetParam();
    const TestImage image = imageFor(c);
    const std::string path = folder.file("out.pdf");
    const ImageRows rows(image);
    {
        pdf::ImageWriter writer(path, image.spec);
        // A bandRows of 0 lets the writer choose the band height.
        writer.writeImage(rows, c.bandRows);
        writer.finish();
    }
    // Every band reads the row above it again for the predictor, and nothing more.
    EXPECT_GE(rows.rowsRead(), c.height);
    EXPECT_LE(rows.rowsRead(), 2u * c.height);

    // qpdf must accept the file with exit code 0 and print no warning.
    const CommandResult check = run({qpdfProgram(), "--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;

    const PdfInspector pdf(path);
    const int imageObject = pdf.imageObject();
    ASSERT_NE(imageObject, 0);
    // The decoded image stream must equal the source samples byte for byte.
    EXPECT_EQ(pdf.decodedStream(imageObject), image.color);
    const int smask = PdfInspector::reference(pdf.objectBody(imageObject), "/SMask");
    // An SMask reference must exist exactly when the image has alpha, and decode to the alpha
    // samples.
    ASSERT_EQ(smask != 0, c.alpha);
    if (c.alpha) EXPECT_EQ(pdf.decodedStream(smask), image.alpha);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageWriterBands, testing::ValuesIn(bandCases()),
                         [](const testing::TestParamInfo<BandCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ImageWriterBandThreads, LargeImageIsSpreadOverSeveralThreads) {
    // 600 rows in bands of 10 make 60 bands, enough for two compression threads to share.
    TestImage image = makeTestImage(makeSpec(ColorSpace::RGB, 8, 1000, 600), 3);
    image.spec.compressionThreads = 2;
    ScratchFolder folder;
    const ImageRows rows(image);
    pdf::ImageWriter writer(folder.file("out.pdf"), image.spec);
    writer.writeImage(rows, 10);
    writer.finish();
    // The skip comes after writing, so the image is still written on every backend.
    if (!deflate::piecesSupported()) GTEST_SKIP() << "this backend writes bands on one thread";
    // The process's worker threads and the caller share the bands.
    EXPECT_GE(rows.threadsSeen(), 2u);
}

// Rows copied by work split over the worker pool, as a page painted from layers is: the band
// tasks of the writer wait for work of their own.
class SplitImageRows final : public pdf::RowSource {
public:
    explicit SplitImageRows(const TestImage& image) : image_(image) {}
    // These images have no alpha, so the alpha buffer is ignored.
    void readRows(uint32_t first, uint32_t count, uint8_t* color, uint8_t*) const override {
        const size_t rowBytes = image_.colorRowBytes();
        // Grain 1 lets each row go to its own piece; a piece copies source rows first + begin up
        // to first + end into the same places of the band buffer.
        compose::parallelFor(count, 1, [&](size_t begin, size_t end) {
            std::memcpy(color + begin * rowBytes, image_.color.data() + (first + begin) * rowBytes,
                        (end - begin) * rowBytes);
        });
    }

private:
    const TestImage& image_;
};

TEST(ImageWriterBandThreads, ImagesWrittenFromWorkerTasksWithSplitBandsComeBackExactly) {
    std::vector<TestImage> images;
    // Four images of widths 700, 731, 762 and 793 with 2 to 5 compression threads: writers, their
    // band tasks and the nested row copies all share one pool, and the test ends only if none of
    // them waits forever.
    for (uint32_t i = 0; i < 4; ++i) {
        images.push_back(makeTestImage(makeSpec(ColorSpace::RGB, 8, 700 + 31 * i, 500), 20 + i));
        images.back().spec.compressionThreads = 2 + i;
    }
    ScratchFolder folder;
    compose::parallelFor(images.size(), 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const SplitImageRows rows(images[i]);
            pdf::ImageWriter writer(folder.file("out" + std::to_string(i) + ".pdf"), images[i].spec);
            writer.writeImage(rows, 16);
            writer.finish();
        }
    });
    // Checked only after every writer has finished.
    for (size_t i = 0; i < images.size(); ++i) {
        const PdfInspector pdf(folder.file("out" + std::to_string(i) + ".pdf"));
        EXPECT_EQ(pdf.decodedStream(pdf.imageObject()), images[i].color) << "image " << i;
    }
}

// A damaged band, first, in the middle or last, on one thread or several: the source's error
// reaches the caller, the writer refuses to finish, and no file is left behind.
TEST(ImageWriterBandFailure, SourceErrorFailsTheImageAndLeavesNoFile) {
    // 200 rows in bands of 8: failures at row 0 (first band), 101 (band of rows 96–103) and 199
    // (last band, 192–199).
    const TestImage image = makeTestImage(makeSpec(ColorSpace::RGB, 8, 300, 200), 5);
    for (unsigned threads : {1u, 2u, 3u}) {
        for (int64_t failAt : {0, 101, 199}) {
            // A fresh folder per combination, so the final emptiness check sees only this run.
            ScratchFolder folder;
            pdf::ImageSpec spec = image.spec;
            spec.compressionThreads = threads;
            const ImageRows rows(image, failAt);
            {
                pdf::ImageWriter writer(folder.file("out.pdf"), spec);
                try {
                    writer.writeImage(rows, 8);
                    ADD_FAILURE() << "no error for row " << failAt << " on " << threads << " thread(s)";
                } catch (const std::runtime_error& e) {
                    // The source's message reaches the caller unchanged.
                    EXPECT_EQ(std::string(e.what()), "damaged row " + std::to_string(failAt));
                }
                // After a failed band, finish refuses instead of writing the file.
                EXPECT_THROW(writer.finish(), std::runtime_error);
            }
            // Checked after the writer is destroyed: not even its temporary file remains.
            EXPECT_TRUE(folder.entries().empty()) << "row " << failAt << ", " << threads << " thread(s)";
        }
    }
}

TEST(ImageWriterBandFailure, WholeImageCannotFollowRows) {
    const TestImage image = makeTestImage(makeSpec(ColorSpace::RGB, 8, 20, 10), 9);
    ScratchFolder folder;
    const ImageRows rows(image);
    pdf::ImageWriter writer(folder.file("out.pdf"), image.spec);
    // After 3 rows have been written one way, writeImage must refuse to start the whole image.
    writer.writeRows(image.color.data(), nullptr, 3);
    EXPECT_THROW(writer.writeImage(rows), std::runtime_error);
}

}  // namespace
