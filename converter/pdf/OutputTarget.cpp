#include "pdf/OutputTarget.h"

#include "pdf/FileErrors.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pdf {
namespace {

// Linux gives up on a chain of links after 40 as well.
constexpr int kMaxLinkHops = 40;

std::string whatItIs(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

[[noreturn]] void refuse(const std::string& path, const std::string& linkedTo, mode_t mode) {
    const std::string subject = linkedTo.empty() ? "it is " : "it is a link to " + linkedTo + ", ";
    const std::string advice = S_ISDIR(mode) ? "give the name of the PDF file to write, e.g. " +
                                                   (std::filesystem::path(linkedTo.empty() ? path : linkedTo) /
                                                    "name.pdf")
                                                       .string()
                                             : std::string("to send the PDF to a program or device, use -o - "
                                                           "and redirect standard output");
    throw std::runtime_error("cannot write " + path + ": " + subject + whatItIs(mode) + ", not a file; " + advice);
}

std::string readLink(const std::string& link) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0 || size_t(n) == buffer.size()) return {};
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

// The first name in a chain of links that is not a link: the file the chain leads to, or the
// name it ends at when that does not exist yet. Empty (errno ELOOP) for an endless chain.
std::string endOfLinks(const std::string& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        const std::string target = readLink(current.string());
        if (target.empty()) return current.string();
        const std::filesystem::path next(target);
        // A relative target is read from the link's own folder, not from ours.
        current = (next.is_absolute() ? next : current.parent_path() / next).lexically_normal();
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current.string();
    }
    errno = ELOOP;
    return {};
}

}  // namespace

OutputTarget resolveOutputTarget(const std::string& path) {
    OutputTarget target;
    if (path == kStandardOutput) {
        // A PDF is binary: shown on a terminal it is garbage and may upset the terminal.
        if (::isatty(STDOUT_FILENO)) {
            throw std::runtime_error("cannot write the PDF to standard output: it is a terminal; redirect it "
                                     "to a file or a program (psdconvert -out pdf -o - INPUT > OUTPUT.pdf)");
        }
        target.toStandardOutput = true;
        return target;
    }
    target.file = path;
    struct stat st {};
    // A path that cannot be examined is left to the file creation, whose message says why.
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return target;
    if (!S_ISLNK(st.st_mode)) refuse(path, {}, st.st_mode);

    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) refuse(path, readLink(path), st.st_mode);
    } else if (errno != ENOENT && errno != ELOOP) {
        throw std::runtime_error("cannot write " + path + ": it is a link to " + readLink(path) +
                                 ", which cannot be reached: " + describeFileError(errno));
    }
    // A link whose target does not exist yet gets that target created.
    target.file = endOfLinks(path);
    if (target.file.empty()) {
        throw std::runtime_error("cannot write " + path +
                                 ": its symbolic links lead in a circle; point the link at a file, or give another "
                                 "output");
    }
    // Whatever happens, the PDF never replaces a link.
    if (::lstat(target.file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw std::runtime_error("cannot write " + path + ": its symbolic link " + target.file +
                                 " cannot be read; give the file itself");
    return target;
}

void checkStillReplaceable(const std::string& file, const std::string& pathForMessage) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return;
    throw std::runtime_error("cannot replace " + pathForMessage + ": while converting, " + file + " became " +
                             whatItIs(st.st_mode) + ", which is left as it is; convert again");
}

bool namesSameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace pdf
