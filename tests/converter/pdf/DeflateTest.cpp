// The compression layer, built once per backend. Streams are checked against zlib, an
// independent implementation, in both directions when it is available.
#include "deflate/Adler32.h"
#include "deflate/Deflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <thread>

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
    size_t piece;      // bytes per ZlibCompressor::write
    unsigned threads;  // 0: the default, one per core
};

class DeflateRoundTrip : public testing::TestWithParam<RoundTripCase> {};

std::vector<uint8_t> compressInPieces(const std::vector<uint8_t>& data, int level, size_t piece,
                                      unsigned threads) {
    std::vector<uint8_t> stream;
    const std::thread::id caller = std::this_thread::get_id();
    deflate::ZlibCompressor compressor(
        level,
        [&](const uint8_t* p, size_t n) {
            EXPECT_EQ(std::this_thread::get_id(), caller) << "the sink must run on the caller's thread";
            stream.insert(stream.end(), p, p + n);
        },
        threads);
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
    const std::vector<uint8_t> streamed = compressInPieces(data, c.level, c.piece, c.threads);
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
    // Sizes beyond a few MiB span several of the blocks ISA-L compresses side by side.
    testing::Values(RoundTripCase{"Empty", Content::Empty, 0, 1, 1, 0},
                    RoundTripCase{"EmptyOneThread", Content::Empty, 0, 1, 1, 1},
                    RoundTripCase{"OneByte", Content::OneByte, 1, 1, 1, 0},
                    RoundTripCase{"NoiseFastest", Content::Noise, 5000000, 0, 4096, 0},
                    RoundTripCase{"NoiseSmallest", Content::Noise, 4500000, 9, 70001, 3},
                    RoundTripCase{"GradientOddPieces", Content::Gradient, 7000000, 1, 12345, 0},
                    RoundTripCase{"GradientOneThread", Content::Gradient, 7000000, 1, 1 << 20, 1},
                    RoundTripCase{"GradientMiddleLevel", Content::Gradient, 5000000, 5, 1 << 20, 2},
                    RoundTripCase{"ZerosOnePiece", Content::Zeros, 9000000, 1, 9000000, 0},
                    RoundTripCase{"ZerosBytewise", Content::Zeros, 20000, 3, 1, 0}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// The image writer's threads compress pieces of one stream separately; joined with the header
// and the combined checksum they must make one valid zlib stream.
struct PiecesCase {
    const char* name;
    Content content;
    size_t size;
    size_t piece;  // bytes per piece; the last one takes the rest
    int level;
};

class DeflatePieces : public testing::TestWithParam<PiecesCase> {};

TEST_P(DeflatePieces, JoinIntoOneStreamThatInflatesToTheInput) {
    if (!deflate::piecesSupported())
        GTEST_SKIP() << deflate::backendName() << " cannot compress a stream in pieces";
    const PiecesCase& c = GetParam();
    const std::vector<uint8_t> data = makeContent(c.content, c.size);
    std::vector<uint8_t> stream(deflate::kZlibHeader, deflate::kZlibHeader + 2);
    uint32_t adler = 1;
    deflate::PieceCompressor compressor(c.level);
    std::vector<uint8_t> piece;
    size_t at = 0;
    do {
        const size_t n = std::min(c.piece, data.size() - at);
        const bool last = at + n == data.size();
        // The same buffer for every piece, as the writer's threads use theirs.
        const size_t used = compressor.compress(data.data() + at, n, last, piece);
        ASSERT_LE(used, piece.size());
        stream.insert(stream.end(), piece.begin(), piece.begin() + used);
        adler = deflate::adler32Combine(adler, deflate::adler32(1, data.data() + at, n), n);
        at += n;
    } while (at < data.size());
    for (int shift : {24, 16, 8, 0}) stream.push_back(uint8_t(adler >> shift));

    std::vector<uint8_t> out(data.size() + 1, 0xEE);
    ASSERT_TRUE(deflate::zlibDecompress(stream.data(), stream.size(), out.data(), data.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
#if PSDCONVERT_TEST_WITH_ZLIB
    EXPECT_EQ(reference::zlibInflate(stream, data.size()), data);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeflatePieces,
    testing::Values(PiecesCase{"EmptyOnlyPiece", Content::Empty, 0, 1, 1},
                    PiecesCase{"OneByte", Content::OneByte, 1, 1, 1},
                    PiecesCase{"NoiseManyPieces", Content::Noise, 3000000, 250000, 1},
                    PiecesCase{"GradientUnevenPieces", Content::Gradient, 2000001, 333333, 6},
                    PiecesCase{"ZerosTinyPieces", Content::Zeros, 50000, 7, 1},
                    PiecesCase{"SmoothFastest", Content::Smooth, 1000000, 65536, 0},
                    PiecesCase{"SmoothSmallest", Content::Smooth, 1000000, 100000, 9}),
    [](const testing::TestParamInfo<PiecesCase>& info) { return std::string(info.param.name); });

// Checksums of two parts, combined, equal the checksum of the whole: split points at the
// ends, around the modulus 65521 and far beyond it, on bytes that push the sums hardest (0xFF).
TEST(Deflate, Adler32OfPartsCombinesToTheWhole) {
    const std::vector<uint8_t> noise = makeContent(Content::Noise, 300000);
    const std::vector<uint8_t> ones(300000, 0xFF);
    for (const auto* data : {&noise, &ones}) {
        const uint32_t whole = deflate::adler32(1, data->data(), data->size());
        for (size_t split : {size_t(0), size_t(1), size_t(65520), size_t(65521), size_t(65522),
                             size_t(131042), size_t(200000), data->size() - 1, data->size()}) {
            const uint32_t first = deflate::adler32(1, data->data(), split);
            const uint32_t second = deflate::adler32(1, data->data() + split, data->size() - split);
            EXPECT_EQ(deflate::adler32Combine(first, second, data->size() - split), whole)
                << "split at " << split << (data == &ones ? " of 0xFF bytes" : " of noise");
        }
    }
}

TEST(Deflate, CompressesCompressibleData) {
    const std::vector<uint8_t> data = makeContent(Content::Smooth, 1 << 20);
    for (int level : {0, 1, 6, 9})
        EXPECT_LT(deflate::zlibCompress(data.data(), data.size(), level).size(), data.size() / 4)
            << "level " << level;
}

TEST(Deflate, StreamingBackendDeliversOutputBeforeTheEnd) {
    if (!deflate::ZlibCompressor::streamsInFixedMemory())
        GTEST_SKIP() << deflate::backendName() << " compresses the whole stream at the end";
    // Incompressible input: output that has not reached the sink is input held in memory.
    const std::vector<uint8_t> data = makeContent(Content::Noise, 64 << 20);
    uint64_t received = 0;
    deflate::ZlibCompressor compressor(1, [&](const uint8_t*, size_t n) { received += n; });
    for (size_t at = 0; at < data.size(); at += 1 << 20) compressor.write(data.data() + at, 1 << 20);
    EXPECT_GT(received, data.size() / 2) << "output was held back until the end";
    compressor.finish();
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

// Inflates `stream` through ZlibInflater, fed `inputPiece` bytes at a time, asking for
// `outputPiece` bytes at a time (every third piece skipped, not written); false when a read fails.
bool inflateInPieces(const std::vector<uint8_t>& stream, size_t expected, std::vector<uint8_t>& out,
                     size_t inputPiece = 1000, size_t outputPiece = 777) {
    size_t at = 0;
    deflate::ZlibInflater inflater(
        [&](uint8_t* buffer, size_t capacity) {
            const size_t n = std::min({capacity, inputPiece, stream.size() - at});
            std::copy(stream.begin() + long(at), stream.begin() + long(at + n), buffer);
            at += n;
            return n;
        },
        expected);
    out.assign(expected, 0);
    for (size_t done = 0, piece = 0; done < expected; done += outputPiece, ++piece) {
        const size_t n = std::min(outputPiece, expected - done);
        if (!inflater.read(piece % 3 == 2 ? nullptr : out.data() + done, n)) return false;
    }
    return true;
}

TEST(Deflate, InflaterGivesTheStreamInPiecesAndSkipsWhatIsNotWanted) {
    const std::vector<uint8_t> data = makeContent(Content::Gradient, 300000);
    const std::vector<uint8_t> stream = deflate::zlibCompress(data.data(), data.size(), 1);
    std::vector<uint8_t> out;
    ASSERT_TRUE(inflateInPieces(stream, data.size(), out));
    for (size_t done = 0, piece = 0; done < data.size(); done += 777, ++piece) {
        if (piece % 3 == 2) continue;
        const size_t n = std::min<size_t>(777, data.size() - done);
        ASSERT_TRUE(std::equal(out.begin() + long(done), out.begin() + long(done + n), data.begin() + long(done)))
            << "piece " << piece;
    }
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
    // Inflated in pieces, the damage shows by the last piece at the latest. (An inflater of
    // nothing reads nothing.)
    if (expected > 0) EXPECT_FALSE(inflateInPieces(stream, expected, out));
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
