#include "cli/CommandLine.h"

#include "convert/ConvertDocument.h"

#include <string>

namespace cli {
namespace {

CommandLine refuse(std::string problem) {
    CommandLine line;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    std::string format, output, input;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (!input.empty()) return refuse("more than one input file");
            input = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            CommandLine line;
            line.action = CommandLine::Action::ShowHelp;
            return line;
        } else if (arg == "--version") {
            CommandLine line;
            line.action = CommandLine::Action::ShowVersion;
            return line;
        } else if (arg == "-out" || arg == "-o") {
            if (i + 1 >= arguments.size()) return refuse(arg + " needs a value");
            (arg == "-out" ? format : output) = arguments[++i];
        } else {
            return refuse("unknown option " + arg + " (put -- before an input whose name starts with -)");
        }
    }
    if (format.empty()) return refuse("missing -out pdf");
    if (format != "pdf") return refuse("unsupported output format " + format + " (only pdf)");
    if (output.empty()) return refuse("missing -o OUTPUT");
    if (input.empty()) return refuse("missing INPUT");
    CommandLine line;
    line.action = CommandLine::Action::Convert;
    line.output = std::move(output);
    line.input = std::move(input);
    return line;
}

std::string helpText() {
    return std::string(kUsage) +
           "\n\n"
           "Converts a Photoshop document (.psd or .psb) into a one-page PDF that shows its\n"
           "flattened image with its colour mode, bit depth, resolution and ICC profile.\n"
           "A document saved without a flattened image has its layers painted instead;\n"
           "layers that cannot be painted are left out and named in a warning. Layers are\n"
           "painted in bands of rows within " + std::to_string(convert::kLayerMemoryBudgetMiB) +
           " MiB of memory, whatever the size of the\n"
           "document; one that would need more is refused with a message saying so.\n\n"
           "  -out pdf     the output format (PDF is the only one)\n"
           "  -o OUTPUT    the PDF to write; an existing file is replaced only on success.\n"
           "               A symbolic link is followed: its target gets the PDF.\n"
           "               OUTPUT must not be the input itself, a folder, a device, a FIFO\n"
           "               or a socket.\n"
           "  -o -         write the PDF to standard output (not to a terminal)\n"
           "  --           end of the options: the next argument is the input, even if it\n"
           "               starts with -\n"
           "  --help       show this help\n"
           "  --version    show the version\n\n"
           "Exit status: 0 converted, 1 the document could not be converted (the reason is\n"
           "printed on one line), 2 wrong command line. An interrupted conversion leaves\n"
           "the older OUTPUT as it was and removes its temporary file.\n";
}

}  // namespace cli
