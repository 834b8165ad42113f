#include "psd/PsdToPdf.h"

#include "pdf/PdfImageWriter.h"
#include "psd/CompositeRowSource.h"

namespace psd {

void convertToPdf(const common::ByteSource& source, const std::string& outputPath,
                  const ConvertOptions& options) {
    // The structure is checked before the output is created; damage found while decoding
    // rows later leaves no output either, because the writer only renames a finished file.
    const Document doc = readDocument(source);
    const PagePlan plan = planPage(doc);
    const CompositeRowSource rows(source, doc, plan);
    pdf::ImageSpec spec = plan.spec;
    spec.title = options.title;
    spec.producer = options.producer;

    pdf::ImageWriter writer(outputPath, spec);
    // Bands are decoded, predicted and compressed on all cores at once.
    writer.writeImage(rows, options.bandRows);
    writer.finish();
}

}  // namespace psd
