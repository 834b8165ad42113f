#pragma once
// Where a PDF asked for at a given path really goes, and the outputs that are refused.
//
// The PDF only ever replaces a regular file. A symbolic link is followed to its target, which
// is then replaced the usual way (the link itself stays a link; a link whose target does not
// exist yet gets that target created). Folders, devices, FIFOs and sockets are refused: a
// write into them is never what a conversion should do, and a rename would destroy them.
// "-" means standard output, refused when that is a terminal.

#include <string>

namespace pdf {

inline constexpr const char* kStandardOutput = "-";

struct OutputTarget {
    bool toStandardOutput = false;
    std::string file;  // the regular file to create or replace (empty for standard output)
};

// Throws std::runtime_error naming `path`, what it is and what to do instead.
OutputTarget resolveOutputTarget(const std::string& path);

// Last check before a rename puts a new file at `file`: throws when something other than a
// regular file or a folder (which the rename refuses by itself) now has that name.
void checkStillReplaceable(const std::string& file, const std::string& pathForMessage);

// True when both paths exist and name the same file (links followed; device and inode).
bool namesSameFile(const std::string& a, const std::string& b);

}  // namespace pdf
