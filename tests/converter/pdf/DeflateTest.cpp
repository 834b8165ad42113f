// The compression layer, built once per backend. Streams are checked against zlib, an
// independent implementation, in both directions when it is available.
#include "deflate/Deflate.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#if PSDCONVERT_TEST_WITH_ZLIB
#include "ZlibReference.h"
#endif

namespace {

enum class Content { Empty, OneByte, Noise, Gradient, Smooth, Zeros };

std::vector<uint8_t> makeContent(Content content, size_t size) {
    std::vector<uint8_t> data;
    std::mt19937 random(42);
    switch (content) {
    case Content::Empty: break;
    case Content::OneByte: data = {0x5A}; break;
    case Content::Noise:
        data.resize(size);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random());
        break;
    case Content::Gradient:
        data.resize(size);
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>((i / 64) + (random() % 3));
        break;
    case Content::Smooth:
        data.resize(size);
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i / 64);
        break;
    case Content::Zeros: data.assign(size, 0); break;
    }
    return data;
}

struct RoundTripCase {
    const char* name;
    Content content;
    size_t size;
    int level;
    size_t piece;  // bytes per ZlibCompressor::write
};

class DeflateRoundTrip : public testing::TestWithParam<RoundTripCase> {};

std::vector<uint8_t> compressInPieces(const std::vector<uint8_t>& data, int level, size_t piece,
                                      size_t* sinkCalls = nullptr) {
    std::vector<uint8_t> stream;
    deflate::ZlibCompressor compressor(level, [&](const uint8_t* p, size_t n) {
        stream.insert(stream.end(), p, p + n);
        if (sinkCalls) ++*sinkCalls;
    });
    for (size_t at = 0; at < data.size(); at += piece)
        compressor.write(data.data() + at, std::min(piece, data.size() - at));
    compressor.finish();
    EXPECT_EQ(compressor.bytesIn(), data.size());
    EXPECT_EQ(compressor.bytesOut(), stream.size());
    return stream;
}

TEST_P(DeflateRoundTrip, StreamedAndWholeCompressionInflateToTheInput) {
    const RoundTripCase& c = GetParam();
    const std::vector<uint8_t> data = makeContent(c.content, c.size);
    const std::vector<uint8_t> streamed = compressInPieces(data, c.level, c.piece);
    const std::vector<uint8_t> whole = deflate::zlibCompress(data.data(), data.size(), c.level);
    for (const auto* stream : {&streamed, &whole}) {
        std::vector<uint8_t> out(data.size() + 1, 0xEE);
        ASSERT_TRUE(deflate::zlibDecompress(stream->data(), stream->size(), out.data(), data.size()));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
        EXPECT_EQ(out.back(), 0xEE) << "wrote past the expected size";
    }
#if PSDCONVERT_TEST_WITH_ZLIB
    EXPECT_EQ(reference::zlibInflate(streamed, data.size()), data);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeflateRoundTrip,
    testing::Values(RoundTripCase{"Empty", Content::Empty, 0, 1, 1},
                    RoundTripCase{"OneByte", Content::OneByte, 1, 1, 1},
                    RoundTripCase{"NoiseFastest", Content::Noise, 300000, 0, 4096},
                    RoundTripCase{"NoiseSmallest", Content::Noise, 300000, 9, 70001},
                    RoundTripCase{"GradientOddPieces", Content::Gradient, 3000000, 1, 12345},
                    RoundTripCase{"GradientMiddleLevel", Content::Gradient, 1000000, 5, 1 << 20},
                    RoundTripCase{"ZerosOnePiece", Content::Zeros, 5000000, 1, 5000000},
                    RoundTripCase{"ZerosBytewise", Content::Zeros, 20000, 3, 1}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(Deflate, CompressesCompressibleData) {
    const std::vector<uint8_t> data = makeContent(Content::Smooth, 1 << 20);
    for (int level : {0, 1, 6, 9})
        EXPECT_LT(deflate::zlibCompress(data.data(), data.size(), level).size(), data.size() / 4)
            << "level " << level;
}

TEST(Deflate, StreamingBackendDeliversOutputBeforeTheEnd) {
    if (!deflate::ZlibCompressor::streamsInFixedMemory())
        GTEST_SKIP() << deflate::backendName() << " compresses the whole stream at the end";
    const std::vector<uint8_t> data = makeContent(Content::Noise, 4 << 20);
    size_t sinkCalls = 0;
    std::vector<uint8_t> firstHalfOutput;
    deflate::ZlibCompressor compressor(1, [&](const uint8_t*, size_t n) {
        ++sinkCalls;
        firstHalfOutput.resize(firstHalfOutput.size() + n);
    });
    compressor.write(data.data(), data.size() / 2);
    EXPECT_GT(firstHalfOutput.size(), data.size() / 4) << "output was held back";
    compressor.write(data.data() + data.size() / 2, data.size() / 2);
    compressor.finish();
    EXPECT_GT(sinkCalls, 2u);
}

TEST(Deflate, SinkErrorsReachTheCaller) {
    const std::vector<uint8_t> data = makeContent(Content::Noise, 2 << 20);
    deflate::ZlibCompressor compressor(1, [](const uint8_t*, size_t) {
        throw std::runtime_error("disk full");
    });
    EXPECT_THROW(
        {
            compressor.write(data.data(), data.size());
            compressor.finish();
        },
        std::runtime_error);
}

struct BadStreamCase {
    const char* name;
    void (*spoil)(std::vector<uint8_t>& stream, size_t& expectedSize);
};

class DeflateRejects : public testing::TestWithParam<BadStreamCase> {};

TEST_P(DeflateRejects, MalformedOrMismatchedStreams) {
    const std::vector<uint8_t> data = makeContent(Content::Gradient, 100000);
    std::vector<uint8_t> stream = deflate::zlibCompress(data.data(), data.size(), 1);
    size_t expected = data.size();
    GetParam().spoil(stream, expected);
    std::vector<uint8_t> out(expected + 64);
    EXPECT_FALSE(deflate::zlibDecompress(stream.data(), stream.size(), out.data(), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeflateRejects,
    testing::Values(
        BadStreamCase{"ExpectedOneMore", [](std::vector<uint8_t>&, size_t& n) { ++n; }},
        BadStreamCase{"ExpectedOneLess", [](std::vector<uint8_t>&, size_t& n) { --n; }},
        BadStreamCase{"ExpectedNothing", [](std::vector<uint8_t>&, size_t& n) { n = 0; }},
        BadStreamCase{"Truncated", [](std::vector<uint8_t>& s, size_t&) { s.resize(s.size() / 2); }},
        BadStreamCase{"NoChecksum", [](std::vector<uint8_t>& s, size_t&) { s.resize(s.size() - 4); }},
        BadStreamCase{"WrongChecksum", [](std::vector<uint8_t>& s, size_t&) { s.back() ^= 1; }},
        BadStreamCase{"RawDeflateWithoutHeader",
                      [](std::vector<uint8_t>& s, size_t&) { s.erase(s.begin(), s.begin() + 2); }},
        BadStreamCase{"Empty", [](std::vector<uint8_t>& s, size_t&) { s.clear(); }},
        BadStreamCase{"Garbage", [](std::vector<uint8_t>& s, size_t&) { s.assign(500, 0xA5); }}),
    [](const testing::TestParamInfo<BadStreamCase>& info) { return std::string(info.param.name); });

TEST(Deflate, EmptyStreamInflatesToNothing) {
    const std::vector<uint8_t> stream = deflate::zlibCompress(nullptr, 0, 1);
    uint8_t out[1];
    EXPECT_TRUE(deflate::zlibDecompress(stream.data(), stream.size(), out, 0));
}

TEST(Deflate, BytesAfterTheStreamAreIgnored) {
    const std::vector<uint8_t> data = makeContent(Content::Gradient, 5000);
    std::vector<uint8_t> stream = deflate::zlibCompress(data.data(), data.size(), 1);
    stream.insert(stream.end(), {0, 0, 0, 0});  // Photoshop pads channel data to even lengths
    std::vector<uint8_t> out(data.size());
    ASSERT_TRUE(deflate::zlibDecompress(stream.data(), stream.size(), out.data(), out.size()));
    EXPECT_EQ(out, data);
}

#if PSDCONVERT_TEST_WITH_ZLIB
// Channels written by other programs mostly come from zlib; every level must inflate.
TEST(Deflate, InflatesWhatZlibWrites) {
    const std::vector<uint8_t> data = makeContent(Content::Gradient, 400000);
    for (int level : {0, 1, 6, 9}) {
        const std::vector<uint8_t> stream = reference::zlibCompress(data, level);
        std::vector<uint8_t> out(data.size());
        ASSERT_TRUE(deflate::zlibDecompress(stream.data(), stream.size(), out.data(), out.size()))
            << "level " << level;
        EXPECT_EQ(out, data) << "level " << level;
    }
}
#endif

}  // namespace
