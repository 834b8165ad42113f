/*
 * Reads a PDF made by the writer as plain text. The constructor finds the last startxref, reads
 * one xref subsection, checks that every in-use entry points at its own "n 0 obj", records the
 * offsets and keeps the trailer text. objectBody, reference and value pull text out of
 * dictionaries, and pageObject and imageObject chain them from the trailer through the catalog,
 * the page tree and the first kid to /Im0. decodedStream hands an object number to qpdf for its
 * decoded data.
 */
#include "PdfInspector.h"

#include "TestFiles.h"

#include <regex>
#include <stdexcept>

namespace pdftest {

PdfInspector::PdfInspector(std::string path) : path_(std::move(path)) {
    const std::vector<uint8_t> bytes = readFile(path_);
    text_.assign(bytes.begin(), bytes.end());

    const size_t startxref = text_.rfind("startxref");
    if (startxref == std::string::npos) throw std::runtime_error("no startxref");
    // 9 is the length of "startxref"; stoull skips the whitespace before the number and stops at
    // the first non-digit. The table must begin with "xref" followed by a bare \n.
    const size_t xrefOffset = std::stoull(text_.substr(startxref + 9, 24));
    if (text_.compare(xrefOffset, 5, "xref\n") != 0) throw std::runtime_error("startxref misses the table");

    size_t pos = xrefOffset + 5;
    const size_t lineEnd = text_.find('\n', pos);
    int first = 0, count = 0;
    if (std::sscanf(text_.substr(pos, lineEnd - pos).c_str(), "%d %d", &first, &count) != 2)
        throw std::runtime_error("bad xref subsection header");
    pos = lineEnd + 1;
    // Each entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space,
    // the type, a space and a newline. Free entries ('f') are not recorded.
    for (int i = 0; i < count; ++i, pos += 20) {
        const std::string entry = text_.substr(pos, 20);
        if (entry.size() != 20 || entry[10] != ' ' || entry[16] != ' ' || entry.substr(18) != " \n")
            throw std::runtime_error("xref entry " + std::to_string(first + i) + " is not 20 bytes");
        if (entry[17] == 'f') continue;
        const int number = first + i;
        const size_t offset = std::stoull(entry.substr(0, 10));
        const std::string header = std::to_string(number) + " 0 obj";
        if (text_.compare(offset, header.size(), header) != 0)
            throw std::runtime_error("xref offset of object " + std::to_string(number) + " is wrong");
        offsets_[number] = offset;
    }
    // The trailer text runs from "trailer\n" up to startxref, so it contains the trailer
    // dictionary.
    if (text_.compare(pos, 8, "trailer\n") != 0) throw std::runtime_error("no trailer after xref");
    trailer_ = text_.substr(pos, startxref - pos);
}

std::string PdfInspector::objectBody(int number) const {
    const auto it = offsets_.find(number);
    if (it == offsets_.end()) throw std::runtime_error("no object " + std::to_string(number));
    // The body starts after the "n 0 obj" line and ends at "endobj" or "\nstream\n", whichever
    // comes first, so a stream object yields only its dictionary.
    const size_t start = text_.find('\n', it->second) + 1;
    const size_t endobj = text_.find("endobj", start);
    const size_t stream = text_.find("\nstream\n", start);
    return text_.substr(start, std::min(endobj, stream) - start);
}

int PdfInspector::reference(const std::string& body, const std::string& key) {
    std::smatch m;
    // The key is put into the regex unescaped; it is followed by whitespace, the object number,
    // generation 0 and R, and the first match wins.
    if (std::regex_search(body, m, std::regex(key + R"(\s+(\d+)\s+0\s+R)")))
        return std::stoi(m[1]);
    return 0;
}

std::string PdfInspector::value(const std::string& body, const std::string& key) {
    size_t pos = body.find(key + " ");
    while (pos != std::string::npos && std::isalnum(static_cast<unsigned char>(body[pos + key.size()])))
        pos = body.find(key + " ", pos + 1);
    if (pos == std::string::npos) return {};
    pos += key.size() + 1;
    // Arrays and dictionaries are returned whole, with nesting counted, e.g. "[/Indexed [/ICCBased
    // 7 0 R] 199 <...>]" up to its outer "]"; "<<" and ">>" count as a pair of bytes.
    if (body[pos] == '[' || body.compare(pos, 2, "<<") == 0) {
        const bool array = body[pos] == '[';
        int depth = 0;
        size_t i = pos;
        for (; i < body.size(); ++i) {
            if (array ? body[i] == '[' : body.compare(i, 2, "<<") == 0) ++depth;
            if (array ? body[i] == ']' : body.compare(i, 2, ">>") == 0) {
                if (--depth == 0) break;
            }
        }
        return body.substr(pos, i + (array ? 1 : 2) - pos);
    }
    // The search starts one byte past the value, so the leading slash of a name is kept:
    // "/ColorSpace /DeviceGray\n" gives "/DeviceGray".
    size_t end = body.find_first_of(" /\n>]", pos + 1);
    return body.substr(pos, end - pos);
}

// Takes the first "n 0 R" inside the /Kids array of the page tree named by the catalog.
int PdfInspector::pageObject() const {
    const int catalog = reference(trailer_, "/Root");
    const int pages = reference(objectBody(catalog), "/Pages");
    const std::string kids = value(objectBody(pages), "/Kids");
    std::smatch m;
    if (!std::regex_search(kids, m, std::regex(R"((\d+)\s+0\s+R)"))) return 0;
    return std::stoi(m[1]);
}

int PdfInspector::imageObject() const {
    // The page body is searched for "/Im0 n 0 R", so the resources must be written directly in the
    // page dictionary.
    return reference(objectBody(pageObject()), "/Im0");
}

std::vector<uint8_t> PdfInspector::decodedStream(int number) const {
    // --filtered-stream-data makes qpdf write the decoded stream data to standard output; a
    // non-zero exit status becomes an exception carrying qpdf's error text.
    const CommandResult r =
        run({qpdfProgram(), path_, "--show-object=" + std::to_string(number), "--filtered-stream-data"});
    if (r.exitCode != 0) throw std::runtime_error("qpdf could not decode object " + std::to_string(number) + ": " + r.err);
    return {r.out.begin(), r.out.end()};
}

}  // namespace pdftest
