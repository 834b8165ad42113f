#include "pdf/FileErrors.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pdf {

std::string describeFileError(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "the folder does not exist";
    case ENOTDIR: return "a part of the path is not a folder";
    case EROFS: return "the disk is read-only";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EISDIR: return "a folder already has that name";
    case ENAMETOOLONG: return "the path is too long";
    case EIO: return "input/output error on the disk";
    case EFBIG: return "the file grew larger than the disk or the system allows";
    default: return std::strerror(error);
    }
}

std::string absoluteFolder(const std::string& folder) {
    const std::filesystem::path given = folder.empty() ? std::filesystem::path(".")
                                                        : std::filesystem::path(folder);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
    std::string result = (ec ? given : absolute.lexically_normal()).string();
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string folderForMessage(const std::string& path) {
    return absoluteFolder(std::filesystem::path(path).parent_path().string());
}

}  // namespace pdf
