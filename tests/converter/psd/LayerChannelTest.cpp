// Layer channel data in every compression and depth decodes back to its pixels, and damaged
// channel data is refused rather than read past.

#include "PsdBuilder.h"

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "psd/LayerChannel.h"

#include <gtest/gtest.h>

using namespace psdtest;

namespace {

struct ChannelCase {
    int compression;
    int depth;
    bool psb;
};

Bytes pattern(size_t size) {
    Bytes p(size);
    for (size_t i = 0; i < size; ++i) p[i] = uint8_t(i % 7 == 0 ? 0 : (i * 29) ^ (i >> 3));
    return p;
}

std::vector<uint8_t> decode(const Bytes& data, uint32_t w, uint32_t h, int depth, bool psb) {
    const common::MemorySource source(data.data(), data.size());
    return psd::decodeLayerChannel(common::Reader(source), psd::ChannelGeometry{w, h, uint16_t(depth), psb});
}

class LayerChannelRoundTrip : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(LayerChannelRoundTrip, DecodesToThePixels) {
    const auto [compression, depth, psb] = GetParam();
    const uint32_t w = 13, h = 5;
    const Bytes pixels = pattern((size_t(w) * depth + 7) / 8 * h);
    const Bytes data = encodeLayerChannel(compression, pixels, w, h, depth, psb);
    EXPECT_EQ(decode(data, w, h, depth, psb), pixels);
}

INSTANTIATE_TEST_SUITE_P(AllCompressions, LayerChannelRoundTrip,
                         ::testing::Values(ChannelCase{0, 1, false}, ChannelCase{0, 8, false},
                                           ChannelCase{1, 1, false}, ChannelCase{1, 8, false},
                                           ChannelCase{1, 16, true}, ChannelCase{1, 32, false},
                                           ChannelCase{2, 8, false}, ChannelCase{2, 16, false},
                                           ChannelCase{3, 8, false}, ChannelCase{3, 16, false},
                                           ChannelCase{3, 32, false}, ChannelCase{3, 32, true}),
                         [](const auto& info) {
                             return "c" + std::to_string(info.param.compression) + "_d" +
                                    std::to_string(info.param.depth) + (info.param.psb ? "_psb" : "");
                         });

TEST(LayerChannelDamage, RefusesBrokenData) {
    const uint32_t w = 8, h = 4;
    const Bytes pixels = pattern(w * h);
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"raw too short", cut(encodeLayerChannel(0, pixels, w, h, 8, false), 10)},
        {"rle table cut", cut(encodeLayerChannel(1, pixels, w, h, 8, false), 5)},
        {"zip cut", cut(encodeLayerChannel(2, pixels, w, h, 8, false), 12)},
        {"unknown compression", Bytes{0, 9, 1, 2, 3}},
        {"no compression field", Bytes{0}},
        {"zip of the wrong size", encodeLayerChannel(2, pattern(w * h - 1), w, h, 8, false)},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(decode(c.data, w, h, 8, false), common::FormatError) << c.name;
    }
}

TEST(LayerChannelDamage, HugeLayerWithTinyDataIsRefusedBeforeAllocating) {
    // 30000 x 30000 claimed, 20 bytes given: must fail fast, not allocate 900 MB.
    Bytes data = {0, 2};
    data.resize(20, 0);
    EXPECT_THROW(decode(data, 30000, 30000, 8, false), common::FormatError);
    Bytes rle = {0, 1};
    rle.resize(60000 + 10, 0);
    EXPECT_THROW(decode(rle, 30000, 30000, 8, false), common::FormatError);
}

}  // namespace
