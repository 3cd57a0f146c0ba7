// plp-compose and plp-render end to end on the staged tree: documents made
// from the sample templates and photos, rendered and compared with reference
// images (one case per testdata/render/layout/<case>.plpcase and <case>.png),
// PDF output, and the spelled-out failures of both tools.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/testing/golden_image.h"

namespace fs = std::filesystem;

namespace {

// Case files and reference images are read from test data, while rendered images are written under
// the test binary folder.
const std::string kCases = CV_TESTDATA_DIR "/render/layout";
const std::string kOutput = CV_TEST_BINARY_DIR "/render/layout";
const std::string kBin = CV_STAGE_DIR "/bin";
const std::string kTemplates = CV_STAGE_DIR "/share/corvantis/templates";
const std::string kSamples = CV_STAGE_DIR "/share/corvantis/samples";

// Result of one tool run; status stays -1 when popen fails or the tool does not exit normally.
struct ToolRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Wraps a string in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen). Example: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Builds a shell command from the staged program and quoted arguments, with stderr joined to
// stdout by 2>&1. It reads all output until end of stream, then takes the exit code from pclose.
ToolRun Execute(const std::string& program, const std::vector<std::string>& args) {
    std::string command = Quote(kBin + "/" + program);
    for (const auto& a : args)
        command += " " + Quote(a);
    command += " 2>&1";
    ToolRun run;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr)
        return run;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        run.output.append(buf, n);
    const int status = ::pclose(p);
    // pclose returns a wait status, so the exit code is taken out with WEXITSTATUS when the tool
    // exited normally.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Scratch folder created by mkdtemp under /tmp; it is removed with everything in it when the
// object is destroyed.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/cv-plptools-XXXXXX";
        // mkdtemp fills in the XXXXXX of the local buffer, and the result is copied into path_
        // before the buffer goes out of scope.
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Replaces every occurrence of each placeholder. Example: "{samples}/photos/x.jpg" becomes
// kSamples + "/photos/x.jpg".
std::string Expand(std::string s, const std::string& out) {
    s = std::regex_replace(s, std::regex("\\{templates\\}"), kTemplates);
    s = std::regex_replace(s, std::regex("\\{samples\\}"), kSamples);
    s = std::regex_replace(s, std::regex("\\{cases\\}"), kCases);
    return std::regex_replace(s, std::regex("\\{out\\}"), out);
}

class LayoutGolden : public ::testing::TestWithParam<std::string> {};

}  // namespace

// A case file holds the arguments of the two tools, one per line, each line
// starting with "compose " or "render "; {templates}, {samples}, {cases} and
// {out} name the staged template and sample folders, this folder of cases
// (for templates of its own) and the case's scratch folder. The
// document is {out}/doc.PLP and the picture {out}/page.png.
TEST_P(LayoutGolden, RenderedPageMatchesItsReference) {
    const std::string name = GetParam();
    std::ifstream in(kCases + "/" + name + ".plpcase");
    ASSERT_TRUE(in) << "a reference without its case file " << name;
    TempDir dir;
    // The document that compose writes is render's first argument.
    std::vector<std::string> compose, render{dir.path() + "/doc.PLP"};
    // The prefix is stripped ("compose " is 8 characters, "render " is 7), and the rest of the
    // line becomes one argument after expansion. Lines with any other start are ignored.
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("compose ", 0) == 0)
            compose.push_back(Expand(line.substr(8), dir.path()));
        else if (line.rfind("render ", 0) == 0)
            render.push_back(Expand(line.substr(7), dir.path()));
    }
    // Output options go after the case's own arguments.
    compose.insert(compose.end(), {"-o", dir.path() + "/doc.PLP"});
    render.insert(render.end(), {"-o", dir.path() + "/page.png"});
    const ToolRun c = Execute("plp-compose", compose);
    ASSERT_EQ(c.status, 0) << c.output;
    const ToolRun r = Execute("plp-render", render);
    ASSERT_EQ(r.status, 0) << r.output;
    platform::Bitmap page;
    ASSERT_TRUE(page.LoadPngFile(dir.path() + "/page.png"));
    // The output folder is created before matching so the rendered image can be written next to
    // the references.
    fs::create_directories(kOutput);
    EXPECT_TRUE(golden::MatchesGolden(page, kCases, name, kOutput));
}

// One test per case found by golden::Cases with the .plpcase extension; golden::TestName turns
// each case name into the test's name.
INSTANTIATE_TEST_SUITE_P(Documents, LayoutGolden,
                         ::testing::ValuesIn(golden::Cases(kCases, ".plpcase")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return golden::TestName(info.param);
                         });

TEST(PlpRender, TheStagedSampleRendersToPngAndPdf) {
    TempDir dir;
    const std::string doc = kSamples + "/Holiday.PLP";
    // With --all, the output name gets a page number added, so page.png gives page-1.png and
    // page-2.png.
    ToolRun r = Execute("plp-render", {doc, "--all", "-o", dir.path() + "/page.png"});
    ASSERT_EQ(r.status, 0) << r.output;
    platform::Bitmap one, two;
    ASSERT_TRUE(one.LoadPngFile(dir.path() + "/page-1.png"));
    ASSERT_TRUE(two.LoadPngFile(dir.path() + "/page-2.png"));
    EXPECT_EQ(one.Width(), 815);  // Letter at 96 dpi
    EXPECT_EQ(one.Height(), 1055);

    r = Execute("plp-render", {doc, "--dpi", "30", "-o", dir.path() + "/doc.pdf"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream pdf(dir.path() + "/doc.pdf", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    // Matching "/Type /Page" followed by a character other than "s" counts page objects but not
    // the "/Type /Pages" tree. Two matches agree with the two PNG pages.
    const std::regex page("/Type /Page[^s]");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()),
        2);
    EXPECT_NE(text.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);  // Letter in points
}

// Each case runs one tool on bad input and expects its exit status and a fragment of its message
// in the combined output. Argument errors give 1 from both tools, compose input errors give 2, and
// render gives 3, 4 or 5.
TEST(PlpTools, FailuresAreSpelledOut) {
    TempDir dir;
    const std::string doc = kSamples + "/Holiday.PLP";
    const std::string notPlp = dir.path() + "/doc.txt";
    // A file whose name does not end in .PLP.
    std::ofstream(notPlp) << "x";
    const std::string unknownPaper = dir.path() + "/folio.xml";
    // A minimal template whose page is named Folio, which the "no page style accepts the template"
    // case expects to be refused.
    std::ofstream(unknownPaper) << "<?xml version=\"1.0\"?><Template><Version>1.5</Version>"
                                   "<Page><Name>Folio</Name></Page></Template>";
    // This template is expected to report 0 text areas, so the --text 1=x case fails.
    const std::string templ = kTemplates + "/Letter/Centred photo.xml";
    const std::string out = dir.path() + "/out.png";
    const struct {
        const char* program;
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {"plp-render", {doc, "--page", "3", "-o", out}, 4, "page index out of range (error -9)"},
        {"plp-render", {notPlp, "-o", out}, 3, "the name must end in .PLP (error -6)"},
        {"plp-render", {dir.path() + "/missing.PLP", "-o", out}, 3, "(error -1)"},
        {"plp-render", {doc, "-o", dir.path() + "/out.gif"}, 1, "must end in .png or .pdf"},
        {"plp-render", {doc, "--width", "0", "--height", "5", "-o", out}, 1, "--width needs"},
        {"plp-render", {doc}, 1, "no output given"},
        {"plp-render", {doc, "-o", dir.path() + "/no/such/folder/x.png"}, 5, "cannot write"},
        {"plp-compose",
         {dir.path() + "/none.xml", "-o", dir.path() + "/d.PLP"},
         2,
         "template not found"},
        {"plp-compose",
         {unknownPaper, "-o", dir.path() + "/d.PLP"},
         2,
         "no page style accepts the template"},
        {"plp-compose",
         {templ, dir.path() + "/none.jpg", "-o", dir.path() + "/d.PLP"},
         2,
         "photo not found"},
        {"plp-compose",
         {templ, "--text", "1=x", "-o", dir.path() + "/d.PLP"},
         2,
         "the template has 0 text area(s)"},
        {"plp-compose", {templ}, 1, "no output given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
        const ToolRun r = Execute(c.program, c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // None of the failing compose cases left a document behind.
    EXPECT_FALSE(fs::exists(dir.path() + "/d.PLP"));
}

// Five photos, one of them repeated, go into a two-photo template with --fit.
TEST(PlpCompose, StartsANewPageWhilePhotosRemainAndWritesRelativePaths) {
    TempDir dir;
    fs::create_directories(dir.path() + "/photos");
    std::vector<std::string> args{kTemplates + "/Letter/Two photos with captions.xml"};
    for (const char* p : {"sunset.jpg", "meadow.png", "mountains.jpg", "waves.png", "sunset.jpg"}) {
        // skip_existing lets the repeated sunset.jpg be copied again without an error.
        fs::copy_file(kSamples + "/photos/" + p, dir.path() + "/photos/" + p,
                      fs::copy_options::skip_existing);
        args.push_back(dir.path() + "/photos/" + p);
    }
    args.insert(args.end(), {"--fit", "-o", dir.path() + "/doc.PLP"});
    const ToolRun r = Execute("plp-compose", args);
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(dir.path() + "/doc.PLP");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto count = [&text](const std::string& what) {
        size_t n = 0;
        // Advancing one past each match counts every occurrence, including overlapping ones.
        for (size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; ++pos)
            ++n;
        return n;
    };
    EXPECT_EQ(count("<PageDefinition>"), 3u);  // 2 + 2 + 1 photos
    // Every photo is written as a path relative to the document's folder, and the next check shows
    // the absolute temp path never appears.
    EXPECT_EQ(count("<String id=\"File\">photos/"), 5u);
    EXPECT_EQ(count("<Bool id=\"Fit\">TRUE</Bool>"), 5u);
    EXPECT_EQ(text.find(dir.path()), std::string::npos);
}
