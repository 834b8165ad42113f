#pragma once
// A test-only reading of the PDFs the writer makes: the cross-reference table is followed by
// hand (so a wrong offset shows), dictionaries are returned as text, and stream data is decoded
// by qpdf, a decoder independent of the writer.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pdftest {

class PdfInspector {
public:
    // Throws std::runtime_error when the file's structure is broken: no startxref, an xref
    // entry not pointing at its "n 0 obj", a malformed entry.
    explicit PdfInspector(std::string path);

    const std::string& text() const { return text_; }
    const std::string& trailer() const { return trailer_; }
    size_t objectCount() const { return offsets_.size(); }
    // The object's body up to "stream" or "endobj".
    std::string objectBody(int number) const;
    // The number in "/Key n 0 R" inside `body`; 0 when absent.
    static int reference(const std::string& body, const std::string& key);
    // The direct value after /Key: a number, a name, or a balanced [...] / << ... >>.
    static std::string value(const std::string& body, const std::string& key);

    int pageObject() const;
    int imageObject() const;
    // Decoded (filters and predictor undone) data of a stream object, through qpdf.
    std::vector<uint8_t> decodedStream(int number) const;

private:
    std::string path_;
    std::string text_;
    std::string trailer_;
    std::map<int, size_t> offsets_;
};

}  // namespace pdftest
