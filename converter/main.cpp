// psdconvert: converts one Photoshop document (.psd, .psb) into a PDF.
//
//   psdconvert -out pdf -o OUTPUT INPUT
//
// Exit status 0 only when OUTPUT is a complete PDF; 1 when the document cannot be converted
// (one line on stderr says why); 2 for a wrong command line.

#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "convert/ConvertDocument.h"
#include "deflate/Deflate.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#ifndef PSDCONVERT_VERSION
#define PSDCONVERT_VERSION "0.0.0"
#endif

namespace {

const char* const kUsage = "usage: psdconvert -out pdf -o OUTPUT INPUT";

void printHelp() {
    std::printf("%s\n\n"
                "Converts a Photoshop document (.psd or .psb) into a one-page PDF that shows its\n"
                "flattened image with its colour mode, bit depth, resolution and ICC profile.\n"
                "A document saved without a flattened image has its layers painted instead;\n"
                "layers that cannot be painted are left out and named in a warning.\n\n"
                "  -out pdf     the output format (PDF is the only one)\n"
                "  -o OUTPUT    the PDF to write; an existing file is replaced only on success\n"
                "  --help       show this help\n"
                "  --version    show the version\n\n"
                "Exit status: 0 converted, 1 the document could not be converted (the reason is\n"
                "printed on one line), 2 wrong command line.\n",
                kUsage);
}

int usageError(const std::string& problem) {
    std::fprintf(stderr, "psdconvert: %s\n%s\n", problem.c_str(), kUsage);
    return 2;
}

// One line, whatever the message holds.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

int fail(const std::string& input, const std::string& message) {
    std::fprintf(stderr, "psdconvert: %s: %s\n", input.c_str(), oneLine(message).c_str());
    return 1;
}

std::string titleOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    std::string format, output, input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return 0;
        }
        if (arg == "--version") {
            std::printf("psdconvert %s (deflate: %s)\n", PSDCONVERT_VERSION, deflate::backendName());
            return 0;
        }
        if (arg == "-out" || arg == "-o") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            (arg == "-out" ? format : output) = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return usageError("more than one input file");
        }
    }
    if (format.empty()) return usageError("missing -out pdf");
    if (format != "pdf") return usageError("unsupported output format " + format + " (only pdf)");
    if (output.empty()) return usageError("missing -o OUTPUT");
    if (input.empty()) return usageError("missing INPUT");

    try {
        const common::FileSource source(input);
        convert::Options options;
        options.title = titleOf(input);
        options.producer = std::string("psdconvert ") + PSDCONVERT_VERSION;
        const std::vector<std::string> warnings = convert::convertDocument(source, output, options);
        for (const std::string& w : warnings)
            std::fprintf(stderr, "psdconvert: %s: warning: %s\n", input.c_str(), oneLine(w).c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        return fail(input, "not enough memory to convert this document (close other programs or use a "
                           "machine with more memory)");
    } catch (const std::exception& e) {
        return fail(input, e.what());
    }
}
