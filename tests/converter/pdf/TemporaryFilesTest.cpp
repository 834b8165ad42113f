// Leftover temporary files (from a conversion killed outright or a power cut) are removed by
// the next writer in that folder, and only those: a file still held by a live conversion, one
// just created, a link or a folder with such a name, and other names are never touched.
#include "TestFiles.h"

#include "pdf/AtomicOutputFile.h"
#include "pdf/TemporaryFiles.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pdftest;
namespace fs = std::filesystem;

namespace {

enum class Planted { File, HeldFile, Link, Folder };

void setAge(const std::string& path, int seconds) {
    const timespec when[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(LeftoverTemporaryFiles, OnlyOldUnheldFilesOfOursAreRemovedByTheNextWriter) {
    using enum Planted;
    ScratchFolder folder;
    const int hour = 3600;
    const struct {
        const char* name;
        Planted kind;
        int age;
        bool removed;
    } cases[] = {
        {".psdconvert-Left01.tmp", File, hour, true},
        {".psdconvert-a1B2c3.tmp", File, pdf::kStaleAfterSeconds + 5, true},
        // A live conversion holds its file's lock for as long as it runs.
        {".psdconvert-Held01.tmp", HeldFile, hour, false},
        // Created an instant before its writer locks it.
        {".psdconvert-Fresh1.tmp", File, 0, false},
        {".psdconvert-Link01.tmp", Link, hour, false},
        {".psdconvert-Dir001.tmp", Folder, hour, false},
        // Not names this program makes.
        {".psdconvert-Left1.tmp", File, hour, false},
        {".psdconvert-Left-1.tmp", File, hour, false},
        {".psdconvert-Left01.pdf", File, hour, false},
        {"psdconvert-Left01.tmp", File, hour, false},
    };
    writeFile(folder.file("victim.pdf"), "a link's target");
    setAge(folder.file("victim.pdf"), hour);
    int heldFd = -1;
    for (const auto& c : cases) {
        const std::string path = folder.file(c.name);
        switch (c.kind) {
        case File: writeFile(path, "left over"); break;
        case HeldFile:
            writeFile(path, "in use");
            heldFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
            break;
        case Link: fs::create_symlink("victim.pdf", path); break;
        case Folder: fs::create_directory(path); break;
        }
        setAge(path, c.age);
    }

    {
        pdf::AtomicOutputFile out(folder.file("out.pdf"));
        out.write("%PDF-1.5 made by the test");
        out.commit();
    }
    ::close(heldFd);

    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(folder.file(c.name))), !c.removed) << c.name;
    EXPECT_EQ(readFile(folder.file("victim.pdf")).size(), std::string("a link's target").size());
    EXPECT_TRUE(fs::exists(folder.file("out.pdf")));
}

TEST(LeftoverTemporaryFiles, WritersInOneFolderAtOnceLeaveEachOthersFilesAlone) {
    ScratchFolder folder;
    pdf::AtomicOutputFile first(folder.file("a.pdf"));
    first.write("first");
    // As if the first conversion had been running for an hour: only its lock protects it.
    setAge(first.temporaryPath(), 3600);
    pdf::AtomicOutputFile second(folder.file("b.pdf"));
    second.write("second");
    second.commit();
    ASSERT_TRUE(fs::exists(first.temporaryPath()));
    first.commit();
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

}  // namespace
