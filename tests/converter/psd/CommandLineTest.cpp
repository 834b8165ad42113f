// The psdconvert command line as the desktop program uses it: exit codes, exactly one line
// on stderr naming the input, and an output that is either a complete, valid PDF or not
// touched at all.

#include "PsdBuilder.h"
#include "ShellTools.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using namespace psdtest;

namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

using shelltools::quote;
using shelltools::slurp;

void writeFile(const fs::path& p, const Bytes& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("psdconvert-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    Result run(const std::string& args) {
        const fs::path out = dir_.parent_path() / (dir_.filename().string() + ".stdout");
        const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".stderr");
        const std::string cmd = quote(PSDCONVERT_EXE) + " " + args + " >" + quote(out) + " 2>" + quote(err) + " </dev/null";
        const int status = std::system(cmd.c_str());
        Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    Result convert(const fs::path& input, const fs::path& output) {
        return run("-out pdf -o " + quote(output) + " " + quote(input));
    }

    // Every file left in the folder, to catch temporary files that outlive a run.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

Bytes goodDocument() {
    PsdBuilder b;
    b.width = 64;
    b.height = 40;
    b.compression = 1;
    b.resources.push_back(resolutionResource(144, 144));
    b.fillPlanes();
    return b.build();
}

// A document whose damage is only found while rows are decoded, after the output was begun:
// every row is one PackBits run of two bytes, and the last row's run header is replaced by a
// literal that asks for more bytes than the row has.
Bytes lateDamagedDocument() {
    PsdBuilder b;
    b.channels = 1;
    b.mode = 1;
    b.width = 64;
    b.height = 3000;
    b.compression = 1;
    b.planes = {Bytes(64 * 3000, 9)};
    Bytes f = b.build();
    f[f.size() - 2] = 0x7f;
    return f;
}

void expectOneLine(const Result& r, const std::string& input, const std::string& fragment) {
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
    EXPECT_EQ(r.err.rfind("psdconvert: " + input + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
}

TEST_F(CommandLine, UsageErrorsExitTwoWithAUsageLine) {
    for (const std::string args : {"", "-out pdf", "-out pdf -o x.pdf", "-out png -o x.pdf in.psd",
                                   "-out pdf -o x.pdf a.psd b.psd", "--frobnicate", "-out pdf -o"}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_NE(r.err.find("usage: psdconvert -out pdf -o OUTPUT INPUT"), std::string::npos) << args;
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(CommandLine, HelpAndVersion) {
    const Result help = run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: psdconvert"), std::string::npos);
    const Result version = run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("psdconvert ", 0), 0u) << version.out;
}

TEST_F(CommandLine, ConvertsToAPdfThatQpdfAccepts) {
    const fs::path in = dir_ / "poster.psd", out = dir_ / "poster.pdf";
    writeFile(in, goodDocument());
    const Result r = convert(in, out);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(fs::exists(out));
    const fs::path check = dir_.parent_path() / (dir_.filename().string() + ".qpdf");
    const int status = std::system(("qpdf --check " + quote(out) + " >" + quote(check) + " 2>&1").c_str());
    const std::string report = slurp(check);
    fs::remove(check);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
    // 64 x 40 pixels at 144 ppi: a 32 x 20 pt page.
    EXPECT_NE(slurp(out).find("/MediaBox [0 0 32 20]"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"poster.pdf", "poster.psd"}));
}

TEST_F(CommandLine, FailuresNameTheInputOnOneLine) {
    const fs::path notPsd = dir_ / "notes.psd";
    writeFile(notPsd, Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!',
                            '!', '!', '!', '!', '!', '!', '!', '!', '!'});
    expectOneLine(convert(notPsd, dir_ / "a.pdf"), notPsd.string(), "not a Photoshop document");

    const fs::path cutOff = dir_ / "cut.psd";
    Bytes good = goodDocument();
    good.resize(good.size() / 2);
    writeFile(cutOff, good);
    expectOneLine(convert(cutOff, dir_ / "b.pdf"), cutOff.string(), "truncated at byte " + std::to_string(good.size()));

    const fs::path missing = dir_ / "missing.psd";
    expectOneLine(convert(missing, dir_ / "c.pdf"), missing.string(), "cannot open the file");

    PsdBuilder noComposite;
    noComposite.resources.push_back(versionInfoResource(false));
    noComposite.fillPlanes();
    const fs::path layered = dir_ / "layered.psd";
    writeFile(layered, noComposite.build());
    expectOneLine(convert(layered, dir_ / "d.pdf"), layered.string(), "has no flattened image");

    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
}

TEST_F(CommandLine, FailedConversionKeepsTheOlderOutputAndLeavesNoTemporaryFile) {
    const fs::path in = dir_ / "late.psd", out = dir_ / "late.pdf";
    writeFile(in, lateDamagedDocument());
    std::ofstream(out) << "older output";
    const Result r = convert(in, out);
    expectOneLine(r, in.string(), "does not decode to one row");
    EXPECT_EQ(slurp(out), "older output");
    EXPECT_EQ(files(), (std::vector<std::string>{"late.pdf", "late.psd"}));
}

TEST_F(CommandLine, ReadOnlyOlderOutputIsReplaced) {
    const fs::path in = dir_ / "a.psd", out = dir_ / "a.pdf";
    writeFile(in, goodDocument());
    std::ofstream(out) << "older output";
    fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Result r = convert(in, out);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(slurp(out).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(files(), (std::vector<std::string>{"a.pdf", "a.psd"}));
}

TEST_F(CommandLine, UnwritableOutputFolderIsReported) {
    const fs::path in = dir_ / "a.psd";
    writeFile(in, goodDocument());
    const Result r = convert(in, dir_ / "no-such-folder" / "a.pdf");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("psdconvert: " + in.string() + ": ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
