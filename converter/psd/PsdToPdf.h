#pragma once
// Converts one Photoshop document into a one-page PDF that shows its stored composite.

#include "common/ByteSource.h"

#include <string>

namespace psd {

struct ConvertOptions {
    std::string title;
    std::string producer;
    // Rows decoded and written at a time; 0 picks a band of a few megabytes.
    uint32_t bandRows = 0;
};

// Throws common::FormatError for problems with the document and std::runtime_error for
// problems writing the output; both carry a user-readable message.
void convertToPdf(const common::ByteSource& source, const std::string& outputPath,
                  const ConvertOptions& options);

}  // namespace psd
