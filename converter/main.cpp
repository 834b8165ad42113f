// psdconvert: converts one Photoshop document (.psd, .psb) into a PDF.
//
//   psdconvert -out pdf -o OUTPUT [--] INPUT
//
// Exit status 0 only when OUTPUT is a complete PDF; 1 when the document cannot be converted
// (one line on stderr says why); 2 for a wrong command line.

#include "cli/CommandLine.h"
#include "common/ByteSource.h"
#include "common/FormatError.h"
#include "convert/ConvertDocument.h"
#include "deflate/Deflate.h"
#include "pdf/OutputTarget.h"
#include "pdf/TemporaryFiles.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#ifndef PSDCONVERT_VERSION
#define PSDCONVERT_VERSION "0.0.0"
#endif

namespace {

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
    const cli::CommandLine line = cli::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case cli::CommandLine::Action::ShowHelp: std::fputs(cli::helpText().c_str(), stdout); return 0;
    case cli::CommandLine::Action::ShowVersion:
        std::printf("psdconvert %s (deflate: %s)\n", PSDCONVERT_VERSION, deflate::backendName());
        return 0;
    case cli::CommandLine::Action::Refuse:
        std::fprintf(stderr, "psdconvert: %s\n%s\n", line.problem.c_str(), cli::kUsage);
        return 2;
    case cli::CommandLine::Action::Convert: break;
    }
    const std::string& input = line.input;
    const std::string& output = line.output;
    // Any spelling of the input as the output (./a.psd, a link, a hard link) would replace the
    // document by its own PDF.
    if (output != pdf::kStandardOutput && pdf::namesSameFile(input, output))
        return fail(input, "the output " + output + " is this document itself; choose another output file");
    pdf::removeTemporaryFilesOnInterrupt();

    try {
        // A refused output (a folder, a device, a terminal) is named before any work is done.
        pdf::resolveOutputTarget(output);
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
