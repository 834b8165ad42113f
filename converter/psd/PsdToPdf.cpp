#include "psd/PsdToPdf.h"

#include "pdf/PdfImageWriter.h"
#include "psd/PageReader.h"

namespace psd {

void convertToPdf(const common::ByteSource& source, const std::string& outputPath,
                  const ConvertOptions& options) {
    // The structure is checked before the output is created; damage found while decoding
    // rows later leaves no output either, because the writer only renames a finished file.
    PageReader page(source, options.bandRows);
    pdf::ImageSpec spec = page.plan().spec;
    spec.title = options.title;
    spec.producer = options.producer;

    pdf::ImageWriter writer(outputPath, spec);
    while (const uint32_t rows = page.nextBand()) writer.writeRows(page.color(), page.alpha(), rows);
    writer.finish();
}

}  // namespace psd
