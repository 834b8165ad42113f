#pragma once
// The one kind of error the reader raises for a document it cannot convert. The message is
// written for the user: what is wrong with the file and, where it helps, what to do. The
// command line puts the program name and the file's path in front of it.

#include <stdexcept>
#include <string>

namespace common {

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace common
