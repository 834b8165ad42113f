#pragma once
// Numbered objects, the cross-reference table and the trailer of a PDF, written in one pass.

#include "pdf/AtomicOutputFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pdf {

class PdfObjectWriter {
public:
    PdfObjectWriter(AtomicOutputFile& file, const std::string& version);

    // A number for an object written later (objects may be written in any order).
    int reserve();
    // Writes "n 0 obj" and records where the object starts.
    void beginObject(int number);
    void endObject();
    // A complete object whose body is `body` (a dictionary, array, number...).
    void writeObject(int number, const std::string& body);
    // A stream with its data at hand; /Length is added to `dictionaryEntries`.
    void writeStream(int number, const std::string& dictionaryEntries, const uint8_t* data,
                     size_t size);

    // Cross-reference table, trailer and end-of-file marker. Every reserved object must have
    // been written. `id` is the 16-byte file identifier.
    void finish(int catalog, int info, const std::vector<uint8_t>& id);

    AtomicOutputFile& file() { return file_; }

private:
    AtomicOutputFile& file_;
    std::vector<uint64_t> offsets_;  // index = object number - 1; 0 = not written yet
};

}  // namespace pdf
