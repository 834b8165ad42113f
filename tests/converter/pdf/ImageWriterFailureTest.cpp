// A conversion that fails must leave no half-written PDF and must not destroy an older one;
// the user learns what happened to which file.
#include "TestFiles.h"
#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using pdf::ColorSpace;
using namespace pdftest;

namespace {

std::string contentOf(const std::string& path) {
    // Read as text for direct comparison with strings.
    const std::vector<uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// The message of the std::runtime_error `f` throws; fails the test when it throws nothing.
template <typename F>
std::string errorMessage(F&& f) {
    // Only std::runtime_error is caught; any other exception leaves this function and reaches the
    // test framework.
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no std::runtime_error thrown";
    return {};
}

class ImageWriterFailure : public testing::Test {
protected:
    ScratchFolder folder;
    // Declared after folder, since members are initialised in declaration order and output needs
    // folder.
    std::string output = folder.file("out.pdf");
    // A 64×48 RGB image, whose 48 rows the tests write partly, fully or in excess.
    TestImage image = makeTestImage(makeSpec(ColorSpace::RGB, 8, 64, 48), 7);

    void writeOlderOutput() { writeFile(output, "older conversion"); }
};

TEST_F(ImageWriterFailure, NothingAppearsBeforeFinish) {
    pdf::ImageWriter writer(output, image.spec);
    // 10 of 48 rows, then no finish.
    writer.writeRows(image.color.data(), nullptr, 10);
    EXPECT_FALSE(std::filesystem::exists(output));
    ASSERT_EQ(folder.entries().size(), 1u);  // only the temporary file
    EXPECT_EQ(folder.entries()[0].rfind(".psdconvert-", 0), 0u) << folder.entries()[0];
}

TEST_F(ImageWriterFailure, AbandonedWriterKeepsOlderOutputAndLeavesNoTemporaryFile) {
    writeOlderOutput();
    {
        // Destroyed without finish: the older file must stay and the temporary file must go.
        pdf::ImageWriter writer(output, image.spec);
        writer.writeRows(image.color.data(), nullptr, 20);
    }
    EXPECT_EQ(contentOf(output), "older conversion");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.pdf"});
}

TEST_F(ImageWriterFailure, MissingRowsFailFinishAndKeepOlderOutput) {
    writeOlderOutput();
    {
        pdf::ImageWriter writer(output, image.spec);
        // One row short: the message must name the output and count the rows, "47 of 48".
        writer.writeRows(image.color.data(), nullptr, 47);
        const std::string message = errorMessage([&] { writer.finish(); });
        EXPECT_NE(message.find(output), std::string::npos) << message;
        EXPECT_NE(message.find("47 of 48 rows"), std::string::npos) << message;
        // A failed writer refuses further use instead of writing a broken file.
        EXPECT_THROW(writer.finish(), std::runtime_error);
    }
    EXPECT_EQ(contentOf(output), "older conversion");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.pdf"});
}

TEST_F(ImageWriterFailure, TooManyRowsAreRefused) {
    pdf::ImageWriter writer(output, image.spec);
    writer.writeRows(image.color.data(), nullptr, 40);
    // 40 + 9 = 49 rows exceed the 48 of the image.
    EXPECT_THROW(writer.writeRows(image.color.data(), nullptr, 9), std::runtime_error);
    EXPECT_THROW(writer.finish(), std::runtime_error);
}

TEST_F(ImageWriterFailure, ReadOnlyOlderOutputIsReplaced) {
    writeOlderOutput();
    // Mode 0444 takes away write permission from the older file; it must still be replaced.
    ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
    writeImage(output, image);
    EXPECT_EQ(contentOf(output).rfind("%PDF-1.", 0), 0u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.pdf"});
}

TEST_F(ImageWriterFailure, OutputGetsTheUsualPermissions) {
    // The temporary file must not pass its private permissions on to the PDF.
    const mode_t old = ::umask(022);
    writeImage(output, image);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ImageWriterFailure, NonFileAppearingAtTheOutputWhileWritingIsLeftAsItIs) {
    // A folder or a FIFO given as the output is refused at once (OutputTargetTest); these
    // appear while the PDF is being written, and the rename must not take their place.
    const struct {
        // kind labels the trace, make creates the intruder, message is finish's expected error and
        // type is what must remain.
        const char* kind;
        int (*make)(const char* path);
        std::string message;
        std::filesystem::file_type type;
    } cases[] = {
        {"folder", [](const char* p) { return ::mkdir(p, 0755); },
         "cannot replace " + output + ": a folder already has that name", std::filesystem::file_type::directory},
        {"fifo", [](const char* p) { return ::mkfifo(p, 0644); },
         "cannot replace " + output + ": while converting, " + output +
             " became a pipe (FIFO), which is left as it is; convert again",
         std::filesystem::file_type::fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            pdf::ImageWriter writer(output, image.spec);
            writer.writeRows(image.color.data(), nullptr, image.spec.height);
            // Made after all rows are written but before finish, so it appears while the PDF is
            // being written.
            ASSERT_EQ(c.make(output.c_str()), 0);
            EXPECT_EQ(errorMessage([&] { writer.finish(); }), c.message);
        }
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.pdf"});
        // symlink_status inspects the entry itself without following it.
        EXPECT_EQ(std::filesystem::symlink_status(output).type(), c.type);
        // Removed so the next case starts with no output.
        std::filesystem::remove(output);
    }
}

TEST_F(ImageWriterFailure, UnusableFoldersAreNamedInTheMessage) {
    // A plain file used as a folder gives the "not a folder" case.
    writeFile(folder.file("notes.txt"), "a file, not a folder");
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {
        {folder.file("no-such-folder"), "the folder does not exist"},
        {folder.file("notes.txt"), "a part of the path is not a folder"},
    };
    for (const auto& c : cases) {
        // The constructor alone must throw.
        const std::string message = errorMessage([&] { pdf::ImageWriter(c.folder + "/out.pdf", image.spec); });
        EXPECT_EQ(message, "cannot write to folder " + c.folder + ": " + c.reason);
    }
    // Neither case may create anything.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"notes.txt"});
}

TEST_F(ImageWriterFailure, UnwritableFolderIsNamedInTheMessage) {
    // Root ignores permission bits, so the folder would stay writable.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which may write into any folder";
    // 0555 leaves reading and searching but not creating files.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const std::string message = errorMessage([&] { pdf::ImageWriter(output, image.spec); });
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(message, "cannot write to folder " + folder.path() + ": permission denied");
}

TEST_F(ImageWriterFailure, WriteErrorMidwayKeepsOlderOutput) {
    // A file size limit makes the disk refuse the PDF half way, as a full disk would.
    writeOlderOutput();
    const TestImage big = makeTestImage(makeSpec(ColorSpace::RGB, 8, 512, 512), 3);
    // Bytes from a linear congruential sequence, its top byte each step, hard to compress, so 512
    // × 512 × 3 = 786432 samples keep the PDF well over the 100000-byte limit.
    std::vector<uint8_t> noise(big.color.size());
    uint32_t state = 12345;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 24);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // The limit applies to every file this process writes.
    limited.rlim_cur = 100000;
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the process.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    {
        pdf::ImageWriter writer(output, big.spec);
        message = errorMessage([&] {
            writer.writeRows(noise.data(), nullptr, 512);
            writer.finish();
        });
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message.rfind("cannot write " + output + ": ", 0), 0u) << message;
    EXPECT_EQ(contentOf(output), "older conversion");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.pdf"});
}

// name becomes the test name, spoil breaks one field of a valid spec, and messagePart must appear
// in the error.
struct UnusableImageCase {
    const char* name;
    void (*spoil)(pdf::ImageSpec&);
    const char* messagePart;
};

class ImageWriterUnusableImage : public testing::TestWithParam<UnusableImageCase> {};

TEST_P(ImageWriterUnusableImage, IsRefusedBeforeAnyFileIsCreated) {
    ScratchFolder folder;
    // A valid 10×10 RGB spec that each case spoils in one way.
    pdf::ImageSpec spec = makeSpec(ColorSpace::RGB, 8, 10, 10);
    GetParam().spoil(spec);
    const std::string output = folder.file("out.pdf");
    const std::string message = errorMessage([&] { pdf::ImageWriter(output, spec); });
    EXPECT_EQ(message.rfind("cannot write " + output + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().messagePart), std::string::npos) << message;
    // Refused in the constructor: no file at all, not even a temporary one.
    EXPECT_TRUE(folder.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageWriterUnusableImage,
    testing::Values(
        UnusableImageCase{"ZeroWidth", [](pdf::ImageSpec& s) { s.width = 0; }, "no pixels"},
        UnusableImageCase{"ZeroPage", [](pdf::ImageSpec& s) { s.pageHeightPt = 0; }, "page size"},
        UnusableImageCase{"ThirtyTwoBits", [](pdf::ImageSpec& s) { s.bitsPerComponent = 32; }, "32-bit"},
        UnusableImageCase{"ComponentsMismatch", [](pdf::ImageSpec& s) { s.components = 4; }, "colour space"},
        UnusableImageCase{"EmptyPalette",
                        [](pdf::ImageSpec& s) {
                            // Indexed with no palette at all.
                            s.space = pdf::ColorSpace::Indexed;
                            s.components = 1;
                        },
                        "colour table"},
        UnusableImageCase{"OversizedPalette",
                        [](pdf::ImageSpec& s) {
                            s.space = pdf::ColorSpace::Indexed;
                            s.components = 1;
                            // 257 entries, one more than an 8-bit index can reach.
                            s.palette.assign(257 * 3, 0);
                        },
                        "colour table"},
        UnusableImageCase{"DecodeTooShort", [](pdf::ImageSpec& s) { s.decode = {0, 1}; }, "Decode"},
        UnusableImageCase{"EmptyLabRange",
                        [](pdf::ImageSpec& s) {
                            s.space = pdf::ColorSpace::Lab;
                            // Equal bounds leave an empty range.
                            s.labRange[1] = s.labRange[0];
                        },
                        "Lab"}),
    [](const testing::TestParamInfo<UnusableImageCase>& info) { return std::string(info.param.name); });

}  // namespace
