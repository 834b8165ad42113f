#pragma once
// Words a user can act on for the errors met while writing files.

#include <string>

namespace pdf {

// "permission denied", "the disk is full", ...; strerror's wording for the rest.
std::string describeFileError(int error);
// `folder` made absolute, for messages.
std::string absoluteFolder(const std::string& folder);
// The absolute folder holding `path`, for messages.
std::string folderForMessage(const std::string& path);

}  // namespace pdf
