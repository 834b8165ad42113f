#pragma once
// Converts one Photoshop document into a one-page PDF: the document is read once, its page
// source decided once (stored composite or painted layers), and the page streamed to the
// writer in bands.

#include "common/ByteSource.h"
#include "compose/PaintBudget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace convert {

// The memory layers are painted within, for the help text and messages.
constexpr uint64_t kLayerMemoryBudgetMiB = compose::kPaintBudgetBytes >> 20;

struct Options {
    std::string title;
    std::string producer;
    // Rows decoded (or painted) and handed to the writer at a time; 0 picks a band of a few
    // megabytes. Painted bands may be lower, to stay within the memory budget.
    uint32_t bandRows = 0;
};

// Returns warnings about the page, one line each (layers left out or painted differently).
// Throws common::FormatError for problems with the document and std::runtime_error for
// problems writing the output; both carry a user-readable message. Nothing appears at
// `outputPath` unless the conversion succeeds.
std::vector<std::string> convertDocument(const common::ByteSource& source, const std::string& outputPath,
                                         const Options& options);

}  // namespace convert
