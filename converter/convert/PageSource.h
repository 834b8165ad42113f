#pragma once
// Where a document's page comes from: the stored composite whenever it is real, otherwise
// the layers, painted. Decided once, from the structure read once.

#include "psd/PsdDocument.h"

namespace convert {

enum class PageSource { StoredComposite, PaintedLayers };

// Throws FormatError, with what the user can do, for a document that has neither a real
// composite nor layers that can be painted.
PageSource choosePageSource(const psd::Document& doc);

}  // namespace convert
