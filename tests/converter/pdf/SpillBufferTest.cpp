// The compressed alpha channel waits in a SpillBuffer while the colour image streams out; past
// its memory limit it moves to an unnamed file, which must give back the same bytes and never
// show up in the user's folder.
#include "pdf/AtomicOutputFile.h"
#include "pdf/SpillBuffer.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace pdftest;

namespace {

struct SpillCase {
    const char* name;
    size_t memoryLimit;
    std::vector<size_t> appends;  // sizes of successive appends
    bool spills;
};

class SpillBufferCopy : public testing::TestWithParam<SpillCase> {};

TEST_P(SpillBufferCopy, GivesBackEveryByteInOrder) {
    const SpillCase& c = GetParam();
    ScratchFolder folder;
    std::vector<uint8_t> expected;
    pdf::SpillBuffer buffer(folder.path(), c.memoryLimit);
    uint8_t next = 0;
    for (size_t size : c.appends) {
        std::vector<uint8_t> piece(size);
        for (uint8_t& b : piece) b = next += 37;
        buffer.append(piece.data(), piece.size());
        expected.insert(expected.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(buffer.spilled(), c.spills);
    EXPECT_EQ(buffer.size(), expected.size());
    EXPECT_TRUE(folder.entries().empty()) << "the spill file has a name: " << folder.entries()[0];

    {
        pdf::AtomicOutputFile out(folder.file("copy.bin"));
        out.write("head", 4);
        buffer.copyTo(out);
        out.commit();
    }
    const std::vector<uint8_t> copy = readFile(folder.file("copy.bin"));
    ASSERT_EQ(copy.size(), expected.size() + 4);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), copy.begin() + 4));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpillBufferCopy,
    testing::Values(SpillCase{"StaysInMemory", 1000, {10, 200, 790}, false},
                    SpillCase{"SpillsOnTheAppendThatCrossesTheLimit", 1000, {600, 600, 5}, true},
                    SpillCase{"FirstAppendLargerThanTheLimit", 16, {3 << 20}, true},
                    SpillCase{"ManySmallAppendsAfterSpilling", 64, {100, 1, 1, 1, 7, 4096}, true},
                    SpillCase{"Nothing", 64, {}, false}),
    [](const testing::TestParamInfo<SpillCase>& info) { return std::string(info.param.name); });

TEST(SpillBuffer, MissingFolderIsReportedWhenSpilling) {
    ScratchFolder folder;
    const std::string missing = folder.file("gone");
    pdf::SpillBuffer buffer(missing, 4);
    const uint8_t bytes[8] = {};
    try {
        buffer.append(bytes, sizeof bytes);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write to folder " + missing + ": the folder does not exist");
    }
}

}  // namespace
