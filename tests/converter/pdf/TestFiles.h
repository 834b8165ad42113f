#pragma once
// Files, folders and external programs for the writer tests.

#include <cstdint>
#include <string>
#include <vector>

namespace pdftest {

// A fresh folder under /tmp, removed with its content on destruction.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

struct CommandResult {
    int exitCode = -1;
    std::string out;  // standard output, binary safe
    std::string err;
};
// Runs a program with arguments (no shell involved), collecting both outputs.
CommandResult run(const std::vector<std::string>& argv);

// Paths found at configure time; empty when the program is not installed.
const std::string& qpdfProgram();
const std::string& pdfimagesProgram();
const std::string& pdftoppmProgram();
const std::string& pdfinfoProgram();

}  // namespace pdftest
