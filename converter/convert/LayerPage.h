#pragma once
// The page of a document whose stored composite is only a placeholder: its layers, painted
// band by band and handed to the writer as rows, the way the stored composite is.

#include "common/ByteSource.h"
#include "convert/PagePlan.h"
#include "pdf/PdfImageWriter.h"
#include "psd/PsdDocument.h"

#include <string>
#include <vector>

namespace convert {

// `spec` is the page laid out by planPage (with title and producer); whether it carries
// transparency is decided here. `bandRows` 0 paints the usual bands. Returns the painter's
// warnings, one line each.
std::vector<std::string> writeLayerPage(const common::ByteSource& source, const psd::Document& doc,
                                        const PagePlan& plan, pdf::ImageSpec spec, const std::string& outputPath,
                                        uint32_t bandRows = 0);

}  // namespace convert
