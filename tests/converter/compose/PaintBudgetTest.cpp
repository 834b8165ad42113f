// Painting within the memory budget: a tight budget lowers the band height without changing
// a single pixel; a document that cannot be painted within it, or whose groups nest absurdly
// deep, is refused with a message that says what it needs and what to do.

#include "LayeredPsd.h"

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "compose/LayerPainting.h"
#include "psd/PsdDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace composetest;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// A wide document: a gradient layer under a half-transparent group holding a masked layer.
FixtureDocument wideDocument(uint32_t width, uint32_t height) {
    FixtureDocument doc;
    doc.width = width;
    doc.height = height;
    std::vector<std::vector<int>> pixels;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) pixels.push_back({int(x % 256), int(y % 256), int((x + y) % 256)});
    doc.layers.push_back(pixelLayer(doc, pixels, false));
    doc.layers.push_back(groupEnd());
    FixtureLayer inner = solidLayer(doc, {200, 30, 90});
    inner.mask.assign(size_t(width) * height / 2, 0);
    inner.maskBottom = int32_t(height / 2);
    inner.maskRight = int32_t(width);
    inner.maskDefault = 255;
    doc.layers.push_back(inner);
    doc.layers.push_back(groupStart("group", "norm", 128));
    return doc;
}

compose::Canvas paintInBands(compose::BandPainter& painter, uint32_t height) {
    compose::Canvas page;
    for (uint32_t top = 0; top < height; top += painter.bandRows()) {
        const compose::Canvas band = painter.paint(int32_t(top), int32_t(std::min(height, top + painter.bandRows())));
        page.color.insert(page.color.end(), band.color.begin(), band.color.end());
        page.alpha.insert(page.alpha.end(), band.alpha.begin(), band.alpha.end());
    }
    return page;
}

TEST(PaintBudget, ATightBudgetPaintsThinnerBandsOfTheSamePage) {
    const uint32_t width = 30000, height = 24;
    const Bytes bytes = wideDocument(width, height).build();
    const common::MemorySource source(bytes.data(), bytes.size());
    const psd::Document doc = psd::readDocument(source);

    compose::BandPainter usual(source, doc);
    compose::BandPainter tight(source, doc, 0, 16 * kMiB);
    EXPECT_EQ(usual.bandRows(), height);
    EXPECT_LT(tight.bandRows(), height / 2);
    EXPECT_GE(tight.bandRows(), 1u);
    const compose::Canvas a = paintInBands(usual, height), b = paintInBands(tight, height);
    EXPECT_TRUE(a.color == b.color && a.alpha == b.alpha) << "thinner bands changed the page";
}

TEST(PaintBudget, ADocumentBeyondTheBudgetIsRefusedWithWhatItNeeds) {
    const Bytes bytes = wideDocument(30000, 2).build();
    const common::MemorySource source(bytes.data(), bytes.size());
    const psd::Document doc = psd::readDocument(source);
    try {
        compose::BandPainter painter(source, doc, 0, 2 * kMiB);
        FAIL() << "painted within 2 MiB, at " << painter.bandRows() << " rows per band";
    } catch (const common::FormatError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("painting its layers (30000 x 2 pixels, groups nested 1 deep) needs about "), std::string::npos) << m;
        EXPECT_NE(m.find("MiB of memory, more than the 2 MiB psdconvert allows itself"), std::string::npos) << m;
        EXPECT_NE(m.find("save it with Maximize Compatibility turned on"), std::string::npos) << m;
    }
}

TEST(PaintBudget, GroupsNestedBeyondAnyPhotoshopDocumentAreRefused) {
    auto nested = [](int depth) {
        FixtureDocument doc;
        for (int i = 0; i < depth; ++i) doc.layers.push_back(groupEnd());
        doc.layers.push_back(solidLayer(doc, {10, 20, 30}));
        for (int i = 0; i < depth; ++i) doc.layers.push_back(groupStart("g" + std::to_string(i), "pass"));
        return doc.build();
    };
    const Bytes deepest = nested(compose::kMaxGroupDepth), tooDeep = nested(compose::kMaxGroupDepth + 1);
    const common::MemorySource ok(deepest.data(), deepest.size()), bad(tooDeep.data(), tooDeep.size());
    const compose::PaintedImage painted = compose::paintLayers(ok, psd::readDocument(ok));
    EXPECT_EQ(compose::storedPlanes(painted.image, 8)[0][0], 10) << "the layer inside every group is painted";
    try {
        compose::paintLayers(bad, psd::readDocument(bad));
        FAIL() << "painted groups nested " << compose::kMaxGroupDepth + 1 << " deep";
    } catch (const common::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("nested " + std::to_string(compose::kMaxGroupDepth + 1) + " deep"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
