#include "convert/ConvertDocument.h"

#include "convert/CompositeRowSource.h"
#include "convert/LayerPage.h"
#include "convert/PagePlan.h"
#include "convert/PageSource.h"
#include "pdf/PdfImageWriter.h"
#include "psd/PsdDocument.h"

namespace convert {

std::vector<std::string> convertDocument(const common::ByteSource& source, const std::string& outputPath,
                                         const Options& options) {
    // The structure is checked before the output is created; damage found while decoding
    // rows later leaves no output either, because the writer only renames a finished file.
    const psd::Document doc = psd::readDocument(source);
    const PageSource from = choosePageSource(doc);
    const PagePlan plan = planPage(doc);
    pdf::ImageSpec spec = plan.spec;
    spec.title = options.title;
    spec.producer = options.producer;
    if (from == PageSource::PaintedLayers) return writeLayerPage(source, doc, plan, spec, outputPath, options.bandRows);

    const CompositeRowSource rows(source, doc, plan);
    pdf::ImageWriter writer(outputPath, spec);
    // Bands are decoded, predicted and compressed on all cores at once.
    writer.writeImage(rows, options.bandRows);
    writer.finish();
    return {};
}

}  // namespace convert
