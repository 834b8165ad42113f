#pragma once
// The psdconvert command line, read into what to do: no files are touched here.
//
//   psdconvert -out pdf -o OUTPUT [--] INPUT
//
// "--" ends the options, so an input whose name starts with a dash can still be named.

#include <string>
#include <vector>

namespace cli {

inline constexpr const char* kUsage = "usage: psdconvert -out pdf -o OUTPUT INPUT";

struct CommandLine {
    enum class Action { Convert, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Refuse;
    std::string output;  // "-" for standard output
    std::string input;
    std::string problem;  // why the command line is refused
};

// `arguments` without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string helpText();

}  // namespace cli
