// Inputs the fuzz target once crashed on. Each must now either convert or be refused with a
// FormatError (a user-readable message), never anything else.

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "psd/PageReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputIsHandled) {
    const fs::path folder = fs::path(VELLORAN_TEST_DATA) / "converter" / "regress";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const common::MemorySource source(bytes.data(), bytes.size());
        try {
            psd::PageReader page(source, 7, psd::LayerPixels::Decode);
            while (page.nextBand()) {
            }
        } catch (const common::FormatError& e) {
            EXPECT_GT(std::string(e.what()).size(), 10u) << entry.path();
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.path() << ": unexpected " << e.what();
        }
    }
    EXPECT_GT(files, 0) << "no regression inputs found in " << folder;
}
