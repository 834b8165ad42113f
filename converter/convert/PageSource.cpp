#include "convert/PageSource.h"

#include "common/FormatError.h"
#include "compose/LayerPainting.h"

#include <string>

namespace convert {

using common::FormatError;

PageSource choosePageSource(const psd::Document& doc) {
    // A document without the version resource has always stored a real composite.
    if (doc.resources.hasRealMergedData != false) return PageSource::StoredComposite;
    const char* const noComposite = "has no flattened image (saved without Maximize Compatibility)";
    const char* const saveAgain = "open it in Photoshop and save it again with Maximize Compatibility turned on";
    // Damage is named first: a layer info that fails part-way leaves no layers counted.
    if (!doc.layerSectionProblem.empty())
        throw FormatError(std::string(noComposite) + ", and its layers cannot be read: " + doc.layerSectionProblem);
    if (doc.layers.layerCount == 0) throw FormatError(std::string(noComposite) + "; " + saveAgain);
    const psd::Header& h = doc.header;
    if (compose::paintedChannels(h) == 0)
        throw FormatError(std::string(noComposite) + ", and the layers of " + std::to_string(h.depth) + "-bit " +
                          psd::colorModeName(h.mode) + " documents are not painted; " + saveAgain);
    return PageSource::PaintedLayers;
}

}  // namespace convert
