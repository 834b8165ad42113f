#include "pdf/PdfObjectWriter.h"

#include "pdf/PdfSyntax.h"

#include <cstdio>
#include <stdexcept>

namespace pdf {

PdfObjectWriter::PdfObjectWriter(AtomicOutputFile& file, const std::string& version)
    : file_(file) {
    // The comment of high bytes tells transfer tools that the file is binary.
    file_.write("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n");
}

int PdfObjectWriter::reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfObjectWriter::beginObject(int number) {
    if (number < 1 || number > static_cast<int>(offsets_.size()) || offsets_[number - 1] != 0)
        throw std::logic_error("PDF object " + std::to_string(number) + " not reserved or written twice");
    offsets_[number - 1] = file_.position();
    file_.write(std::to_string(number) + " 0 obj\n");
}

void PdfObjectWriter::endObject() { file_.write("endobj\n"); }

void PdfObjectWriter::writeObject(int number, const std::string& body) {
    beginObject(number);
    file_.write(body);
    file_.write("\nendobj\n");
}

void PdfObjectWriter::writeStream(int number, const std::string& dictionaryEntries,
                                  const uint8_t* data, size_t size) {
    beginObject(number);
    const std::string separator = dictionaryEntries.empty() ? "" : " ";
    file_.write("<< " + dictionaryEntries + separator + "/Length " + std::to_string(size) +
                " >>\nstream\n");
    file_.write(data, size);
    file_.write("\nendstream\nendobj\n");
}

void PdfObjectWriter::finish(int catalog, int info, const std::vector<uint8_t>& id) {
    const uint64_t xrefOffset = file_.position();
    std::string xref = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n";
    // Each entry is exactly 20 bytes, its end of line being a space and a line feed.
    xref += "0000000000 65535 f \n";
    char entry[24];
    for (size_t i = 0; i < offsets_.size(); ++i) {
        if (offsets_[i] == 0) throw std::logic_error("PDF object " + std::to_string(i + 1) + " never written");
        if (offsets_[i] > 9999999999ULL) throw std::runtime_error("the PDF would exceed the 10 GB a cross-reference table can address");
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offsets_[i]));
        xref += entry;
    }
    const std::string idHex = hexString(id.data(), id.size());
    xref += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
            std::to_string(catalog) + " 0 R /Info " + std::to_string(info) + " 0 R /ID [" +
            idHex + " " + idHex + "] >>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    file_.write(xref);
}

}  // namespace pdf
