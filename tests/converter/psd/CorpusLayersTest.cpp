// The layer sections of real Photoshop documents: every record and every channel, in every
// compression Photoshop wrote, must read and decompress without a complaint.

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "psd/LayerChannel.h"
#include "psd/PsdDocument.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(CorpusLayers, EveryLayerSectionDecodesCleanly) {
    const char* env = std::getenv("VELLORAN_PSD_CORPUS");
    const fs::path root = env ? env : VELLORAN_PSD_CORPUS;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) GTEST_SKIP() << "no Photoshop documents at " << root << " (set VELLORAN_PSD_CORPUS)";
    int documents = 0, withLayers = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".psd" && ext != ".psb")) continue;
        ++documents;
        const common::FileSource source(e.path().string());
        try {
            const psd::Document doc = psd::readDocument(source);
            EXPECT_EQ(doc.layerSectionProblem, "") << e.path();
            for (const psd::LayerRecord& layer : doc.layers.records) {
                for (const psd::ChannelRegion& c : layer.channels) {
                    const psd::Rect& rc = layer.channelRect(c.id);
                    const psd::ChannelGeometry g{uint32_t(rc.width()), uint32_t(rc.height()), doc.header.depth,
                                                 doc.header.isPsb};
                    if (c.length) psd::decodeLayerChannel(common::Reader(source, c.offset, c.offset + c.length), g);
                }
            }
            if (doc.layers.layerCount != 0) ++withLayers;
        } catch (const common::FormatError& err) {
            ADD_FAILURE() << e.path() << ": " << err.what();
        }
    }
    EXPECT_GT(documents, 0);
    RecordProperty("documents", documents);
    RecordProperty("documents_with_layers", withLayers);
    std::printf("[ layers ] %d documents, %d with layers\n", documents, withLayers);
}
