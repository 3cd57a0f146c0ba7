// corvantis-tpf as people run it: export, list and import through the staged
// program, with its messages and exit codes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The staged program's path, joined at compile time from the CV_STAGE_DIR string and the relative
// part.
const std::string kTool = CV_STAGE_DIR "/bin/corvantis-tpf";
const std::string kPackages = CV_TESTDATA_DIR "/packages";

// One run of the program. A status of -1 means the command could not be started or did not exit
// normally.
struct ToolRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Wraps the text in single quotes for the shell. Each single quote inside becomes '\'', which
// closes the quoting, adds an escaped quote and reopens it, so it's turns into 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the program through the shell with every argument quoted, then reads its whole output and
// its exit code.
ToolRun RunTool(const std::vector<std::string>& args) {
    std::string command = Quote(kTool);
    for (const auto& a : args)
        command += " " + Quote(a);
    // Sends stderr into the same pipe, so error messages show up in output next to normal ones.
    command += " 2>&1";
    ToolRun run;
    FILE* p = ::popen(command.c_str(), "r");
    // If popen fails, the run keeps status -1 and empty output, and the test's status check fails.
    if (p == nullptr)
        return run;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        run.output.append(buf, n);
    const int status = ::pclose(p);
    // WEXITSTATUS is only meaningful after a normal exit; a run ended by a signal is recorded as
    // -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads the whole file as raw bytes. A missing file gives an empty string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, so a nested path such as Cards/Sub/b.xml can be written
// straight away.
void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/cv-tpf-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    // Removes the whole tree the test built, including exported packages and imported files.
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const std::string& rel) const { return path_ / rel; }

  private:
    fs::path path_;
};

// kA ends with a newline and kB does not, which lets the import checks show that a trailing
// newline is not kept.
const std::string kA = "<?xml version=\"1.0\"?>\n<Template Name=\"A\"></Template>\n";
const std::string kB = "<?xml version=\"1.0\"?>\n<Template Name=\"B\"></Template>";

TEST(TpfTool, ExportListImportAndTheOverwriteChoice) {
    TempDir dir;
    Put(dir / "Cards/a.xml", kA);
    Put(dir / "Cards/Sub/b.xml", kB);
    // This file is not a template, so the export counts 2 templates, a.xml and b.xml, from 2
    // folders, Cards and Cards/Sub.
    Put(dir / "Cards/Sub/skip.xml", "not a template");

    ToolRun run = RunTool({"export", (dir / "Cards").string(), "-o", (dir / "out/p.tpf").string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Exported 2 templates from 2 folders"), std::string::npos)
        << run.output;
    std::string package = Slurp(dir / "out/p.tpf");
    // The last 24 bytes are a newline, a tab and the 22-character closing tag, so the package must
    // end exactly with that tag.
    EXPECT_EQ(package.substr(package.size() - 24), "\n\t</TemplatePackageFile>");

    run = RunTool(
        {"export", (dir / "Cards").string(), "-o", (dir / "top.tpf").string(), "--no-subfolders"});
    EXPECT_EQ(run.status, 0) << run.output;
    // Inside the package, folder paths are written with backslashes, so finding no Cards\Sub means
    // the subfolder was left out.
    EXPECT_EQ(Slurp(dir / "top.tpf").find("Cards\\Sub"), std::string::npos);

    run = RunTool({"list", (dir / "out/p.tpf").string()});
    EXPECT_EQ(run.status, 0);
    // Each folder is listed with a trailing slash, using forward slashes, before the files inside
    // it.
    EXPECT_EQ(run.output, "Cards/\nCards/a.xml\nCards/Sub/\nCards/Sub/b.xml\n");

    fs::create_directories(dir / "dest");
    run = RunTool({"import", (dir / "out/p.tpf").string(), (dir / "dest").string()});
    EXPECT_EQ(run.status, 0) << run.output;
    // a.xml comes back without kA's last newline; kB had none, so b.xml matches it exactly.
    EXPECT_EQ(Slurp(dir / "dest/Cards/a.xml"), kA.substr(0, kA.size() - 1));
    EXPECT_EQ(Slurp(dir / "dest/Cards/Sub/b.xml"), kB);

    // Targets exist now: without a choice nothing is written and they are named.
    Put(dir / "dest/Cards/a.xml", "old");
    // Now one target exists and one is missing. This shows that the refusal covers the whole
    // import, not only the file that clashes.
    fs::remove(dir / "dest/Cards/Sub/b.xml");
    run = RunTool({"import", (dir / "out/p.tpf").string(), (dir / "dest").string()});
    // Exit code 3 means existing targets were found with neither --overwrite nor --no-overwrite
    // given; the existing path is named in the output.
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.output.find((dir / "dest/Cards/a.xml").string()), std::string::npos);
    EXPECT_EQ(Slurp(dir / "dest/Cards/a.xml"), "old");
    EXPECT_FALSE(fs::exists(dir / "dest/Cards/Sub/b.xml"));

    // --no-overwrite leaves "old" in place but still writes the target that was missing.
    run = RunTool(
        {"import", (dir / "out/p.tpf").string(), (dir / "dest").string(), "--no-overwrite"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Slurp(dir / "dest/Cards/a.xml"), "old");
    EXPECT_EQ(Slurp(dir / "dest/Cards/Sub/b.xml"), kB);

    run = RunTool({"import", (dir / "out/p.tpf").string(), (dir / "dest").string(), "--overwrite"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Slurp(dir / "dest/Cards/a.xml"), kA.substr(0, kA.size() - 1));
}

TEST(TpfTool, ClearWordsAndExitCodesWhenSomethingIsWrong) {
    TempDir dir;
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "dest");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* words;
    };
    // Exit code 1 is for usage errors, 2 for input that is refused before anything is written, and
    // 4 for a package that stops partway through.
    const Case kCases[] = {
        {{"export", (dir / "empty").string(), "-o", (dir / "p.tpf").string()},
         2,
         "holds no template that can be exported"},
        {{"export", (dir / "missing").string(), "-o", (dir / "p.tpf").string()},
         2,
         "cannot be read"},
        {{"import", kPackages + "/hostile/not-a-package.tpf", (dir / "dest").string()},
         2,
         "is not a template package"},
        {{"import", kPackages + "/hostile/dotdot.tpf", (dir / "dest").string()}, 2, "was refused"},
        {{"import", kPackages + "/hostile/no-header.tpf", (dir / "dest").string()},
         4,
         "stopped early: the file block \"N/b.xml\" has no <Header>. 1 template was imported"},
        {{"import", (dir / "missing.tpf").string(), (dir / "dest").string()}, 2, "missing.tpf"},
        {{"list", kPackages + "/hostile/file-not-closed.tpf"}, 4, "ends early"},
        {{"import", (dir / "p.tpf").string()}, 1, "usage:"},
        {{"frobnicate"}, 1, "unknown command"},
    };
    for (const Case& c : kCases) {
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[1] << ": " << run.output;
        EXPECT_NE(run.output.find(c.words), std::string::npos) << run.output;
    }
    // None of the failed exports left a package file behind.
    EXPECT_FALSE(fs::exists(dir / "p.tpf"));
    // Only the one template before the malformed block was written.
    std::vector<std::string> written;
    // The recursive walk lists folders as well as files, so N appears next to N/a.xml.
    for (const auto& e : fs::recursive_directory_iterator(dir / "dest"))
        written.push_back(fs::relative(e.path(), dir / "dest").string());
    // The walk order is not specified, so the names are sorted before they are compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"N", "N/a.xml"}));
}

}  // namespace
