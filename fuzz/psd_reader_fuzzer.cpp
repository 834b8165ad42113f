// libFuzzer target: the whole reading path of psdconvert on an arbitrary input, short of
// writing the PDF. Errors must come out as FormatError; anything else (a crash, a sanitizer
// report, a hang, an allocation out of proportion to the input) is a finding.

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "psd/PageReader.h"
#include "psd/PsdDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const common::MemorySource source(data, size);
    try {
        // The converter's own path checks layer channels without decompressing them.
        psd::readDocument(source, psd::LayerPixels::Skip);
    } catch (const common::FormatError&) {
    }
    try {
        // Small bands, so that band boundaries are crossed often.
        psd::PageReader page(source, 7, psd::LayerPixels::Decode);
        while (page.nextBand()) {
        }
    } catch (const common::FormatError&) {
        // The expected outcome for most inputs.
    }
    return 0;
}
