// Inputs the fuzz target once crashed on. Each must now either convert or be refused with a
// FormatError (a user-readable message), never anything else.

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "convert/ConvertDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputIsHandled) {
    const fs::path folder = fs::path(VELLORAN_TEST_DATA) / "converter" / "regress";
    const fs::path output = fs::temp_directory_path() / ("regression-" + std::to_string(::getpid()) + ".pdf");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const common::MemorySource source(bytes.data(), bytes.size());
        try {
            // Small bands, so that band boundaries are crossed often.
            convert::Options options;
            options.bandRows = 7;
            convert::convertDocument(source, output.string(), options);
        } catch (const common::FormatError& e) {
            EXPECT_GT(std::string(e.what()).size(), 10u) << entry.path();
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.path() << ": unexpected " << e.what();
        }
    }
    std::error_code ec;
    fs::remove(output, ec);
    EXPECT_GT(files, 0) << "no regression inputs found in " << folder;
}
