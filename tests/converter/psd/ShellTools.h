#pragma once
// Small helpers of the tests that run psdconvert and its reference tools through the shell.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace shelltools {

// `s` as one shell word, whatever it contains.
inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The whole content of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace shelltools
