#include "PaintFixture.h"

#include "common/ByteSource.h"
#include "compose/LayerPainting.h"
#include "psd/PsdDocument.h"

namespace composetest {

Painted paint(const FixtureDocument& fixture) {
    const Bytes bytes = fixture.build();
    const common::MemorySource source(bytes.data(), bytes.size());
    const psd::Document doc = psd::readDocument(source);
    const compose::PaintedImage painted = compose::paintLayers(source, doc);
    return Painted{compose::storedPlanes(painted.image, fixture.depth), painted.warnings};
}

}  // namespace composetest
