// The output path is only ever replaced when it is a regular file: a symbolic link is written
// through to its target (the link stays), and a folder, device, FIFO or socket is refused
// before anything is written, with a message that says what to do instead.
#include "TestFiles.h"
#include "WriterFixtures.h"

#include "pdf/PdfImageWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pdftest;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as a string so its start can be compared with "%PDF-1.".
std::string contentOf(const std::string& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Every temporary file of the writer left anywhere below `folder`.
std::vector<std::string> temporaryFilesBelow(const std::string& folder) {
    // Walks every subfolder, and collects each entry whose file name starts with ".psdconvert-".
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().rfind(".psdconvert-", 0) == 0) found.push_back(e.path().string());
    return found;
}

// Each test gets a fresh folder and a small 16 by 8 RGB image. `link` stores `target` verbatim as
// the link text, so a relative target is resolved from the link's own folder.
class OutputTarget : public testing::Test {
protected:
    ScratchFolder folder;
    TestImage image = makeTestImage(makeSpec(pdf::ColorSpace::RGB, 8, 16, 8), 5);

    void link(const std::string& target, const std::string& name) { fs::create_symlink(target, folder.file(name)); }
};

// For each case the target first holds "older conversion". After the write it must start with
// "%PDF-1.", the link must still be a link with the same text, and no temporary file may be left
// anywhere in the folder.
TEST_F(OutputTarget, SymbolicLinkIsWrittenThroughToItsTarget) {
    const struct {
        const char* name;
        std::function<void()> lay;  // makes the links; the target is folder/`target`
        const char* output;
        const char* target;
    } cases[] = {
        {"relative link", [&] { link("t1.pdf", "l1.pdf"); }, "l1.pdf", "t1.pdf"},
        {"absolute link", [&] { link(folder.file("t2.pdf"), "l2.pdf"); }, "l2.pdf", "t2.pdf"},
        {"chain of links",
         [&] {
             link("t3.pdf", "l3b.pdf");
             link("l3b.pdf", "l3.pdf");
         },
         "l3.pdf", "t3.pdf"},
        // Read from the link's folder, not from the current one.
        {"relative link in another folder",
         [&] {
             fs::create_directories(folder.file("a/b"));
             fs::create_directories(folder.file("real"));
             // Resolved from a/b, "../../real/t4.pdf" lands in folder/real/t4.pdf; resolving it
             // from the current folder would point elsewhere.
             link("../../real/t4.pdf", "a/b/l4.pdf");
         },
         "a/b/l4.pdf", "real/t4.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.lay();
        const std::string linkPath = folder.file(c.output), targetPath = folder.file(c.target);
        // The link text is read before writing, so replacing or repointing the link shows in the
        // comparison after the write.
        const fs::path linkText = fs::read_symlink(linkPath);
        writeFile(targetPath, "older conversion");
        writeImage(linkPath, image);
        EXPECT_EQ(contentOf(targetPath).rfind("%PDF-1.", 0), 0u);
        ASSERT_TRUE(fs::is_symlink(linkPath));
        EXPECT_EQ(fs::read_symlink(linkPath), linkText);
        EXPECT_EQ(temporaryFilesBelow(folder.path()), std::vector<std::string>{});
    }
}

// A dangling link: the file it names is created, and the folder holds exactly the link and that
// file, so the link was kept and no temporary file remains.
TEST_F(OutputTarget, LinkToAMissingFileCreatesThatFile) {
    link("new.pdf", "link.pdf");
    writeImage(folder.file("link.pdf"), image);
    EXPECT_TRUE(fs::is_symlink(folder.file("link.pdf")));
    EXPECT_EQ(contentOf(folder.file("new.pdf")).rfind("%PDF-1.", 0), 0u);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.pdf", "new.pdf"}));
}

// Binding an AF_UNIX socket to `path` leaves a socket node in the file system; the node stays
// after the descriptor is closed. Returns bind's result, or -1 when the socket cannot be made or
// the path does not fit sun_path with a terminating zero.
int makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
    path.copy(address.sun_path, path.size());
    const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    return result;
}

// Constructing the writer must throw "cannot write OUTPUT: " plus the case's message. lstat before
// and after must show the same mode and inode, so the node itself was not replaced, and no
// temporary file may be left.
TEST_F(OutputTarget, NonFilesAreRefusedBeforeAnythingIsWrittenAndLeftAsTheyWere) {
    const std::string toStandardOutput = "use -o - and redirect standard output";
    const struct {
        const char* name;
        std::function<std::string()> make;  // returns the output path
        std::string message;                // what follows "cannot write OUTPUT: "
    } cases[] = {
        {"folder",
         [&] {
             fs::create_directory(folder.file("out.pdf"));
             return folder.file("out.pdf");
         },
         "it is a folder, not a file; give the name of the PDF file to write, e.g. " + folder.file("out.pdf/name.pdf")},
        {"fifo",
         [&] {
             ::mkfifo(folder.file("fifo").c_str(), 0644);
             return folder.file("fifo");
         },
         "it is a pipe (FIFO), not a file; to send the PDF to a program or device, " + toStandardOutput},
        {"socket",
         [&] {
             makeSocket(folder.file("sock"));
             return folder.file("sock");
         },
         "it is a socket, not a file; to send the PDF to a program or device, " + toStandardOutput},
        // Its own device node as root: should the refusal ever break, the machine's /dev/null
        // is not the one replaced. Without root, /dev/null cannot be replaced anyway.
        {"device",
         [&] {
             // Without root, /dev/null is used because it cannot be replaced. As root, a private
             // character device with major 1 and minor 3 is made, and an empty string skips the
             // case when mknod fails.
             if (::geteuid() != 0) return std::string("/dev/null");
             const std::string node = folder.file("null");
             return ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? node : std::string();
         },
         "it is a device, not a file; to send the PDF to a program or device, " + toStandardOutput},
        {"link to a fifo",
         [&] {
             ::mkfifo(folder.file("fifo2").c_str(), 0644);
             link("fifo2", "to-fifo.pdf");
             return folder.file("to-fifo.pdf");
         },
         "it is a link to fifo2, a pipe (FIFO), not a file; to send the PDF to a program or device, " +
             toStandardOutput},
        {"links in a circle",
         [&] {
             // Two links naming each other: following them never reaches a file.
             link("loop-b", "loop-a");
             link("loop-a", "loop-b");
             return folder.file("loop-a");
         },
         "its symbolic links lead in a circle; point the link at a file, or give another output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = c.make();
        // A case whose node could not be made is reported on standard error and skipped, not
        // failed.
        if (output.empty()) {
            std::fprintf(stderr, "case \"%s\" not run: cannot make its file here\n", c.name);
            continue;
        }
        struct stat before {}, after {};
        // lstat does not follow links, so for the link cases the link itself is what must stay
        // unchanged.
        ASSERT_EQ(::lstat(output.c_str(), &before), 0);
        try {
            // Construction alone must refuse the path; reaching the next line means the output was
            // accepted.
            pdf::ImageWriter writer(output, image.spec);
            ADD_FAILURE() << "accepted as output";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write " + output + ": " + c.message);
        }
        ASSERT_EQ(::lstat(output.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(temporaryFilesBelow(folder.path()), std::vector<std::string>{});
    }
}

}  // namespace
