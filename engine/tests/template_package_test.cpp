#include "engine/template_package.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

const std::string kPackages = std::string(CV_TESTDATA_DIR) + "/packages";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// A private folder, removed with everything in it at the end.
class Sandbox {
  public:
    Sandbox() {
        std::string pattern = ::testing::TempDir() + "tpf-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
    }
    ~Sandbox() { std::system(("rm -rf '" + root_ + "'").c_str()); }
    std::string operator/(const std::string& rel) const { return root_ + "/" + rel; }
    const std::string& root() const { return root_; }

    // Every entry below the root, sorted: "path/" for folders,
    // "path -> target" for links, "path <size>" for files.
    std::vector<std::string> Tree() const {
        std::vector<std::string> out;
        Walk("", &out);
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    void Walk(const std::string& rel, std::vector<std::string>* out) const {
        std::string dir = rel.empty() ? root_ : root_ + "/" + rel;
        DIR* d = opendir(dir.c_str());
        if (!d)
            return;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            std::string r = rel.empty() ? name : rel + "/" + name;
            std::string full = root_ + "/" + r;
            struct stat st;
            lstat(full.c_str(), &st);
            if (S_ISLNK(st.st_mode)) {
                char target[4096];
                ssize_t n = readlink(full.c_str(), target, sizeof target);
                out->push_back(r + " -> " + std::string(target, n > 0 ? n : 0));
            } else if (S_ISDIR(st.st_mode)) {
                out->push_back(r + "/");
                Walk(r, out);
            } else {
                out->push_back(r + " " + std::to_string(st.st_size));
            }
        }
        closedir(d);
    }
    std::string root_;
};

// The source tree of the golden package: Cards with two templates that
// qualify, several that do not, a link back to itself, an empty folder and
// a sub-folder holding one template with a Latin-1 name.
void MakeCards(const Sandbox& box) {
    mkdir((box / "Cards").c_str(), 0777);
    mkdir((box / "Cards/Sub").c_str(), 0777);
    mkdir((box / "Cards/Sub/Deeper").c_str(), 0777);
    mkdir((box / "Cards/Empty").c_str(), 0777);
    Put(box / "Cards/a.xml",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Template Name=\"A\">\n<Text>x</Text>\n"
        "</Template>\n");
    Put(box / "Cards/b.XML",
        "<?xml version=\"1.0\"?><Template><!-- <?xml version=\"1.0\"?> --></Template>after the "
        "end</Template>\n");
    Put(box / "Cards/bom.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><Template></Template>");
    Put(box / "Cards/blank.xml", "\n<?xml version=\"1.0\"?><Template></Template>");
    Put(box / "Cards/open.xml", "<?xml version=\"1.0\"?><Template>");
    Put(box / "Cards/notes.txt", "<?xml version=\"1.0\"?><Template></Template>");
    Put(box / "Cards/Sub/caf\xC3\xA9.xml",
        "<?xml version=\"1.0\"?>\r\n<Template Name=\"C\"/>\r\n</Template>\r\n");
    Put(box / "Cards/Sub/Deeper/x.xml", "<Template></Template>");
    symlink(".", (box / "Cards/Loop").c_str());
}

TEST(TemplatePackage, ExportGivesTheGoldenBytes) {
    Sandbox box;
    MakeCards(box);
    std::string golden = Slurp(kPackages + "/golden/small.tpf");
    ASSERT_FALSE(golden.empty());
    // The tail stands on its own line, with one tab, and no line feed ends it.
    ASSERT_EQ(golden.substr(golden.size() - 24), "\n\t</TemplatePackageFile>");

    tpf::ExportResult r = tpf::ExportTemplates(box / "Cards", true, box / "out/deep/p.tpf");
    ASSERT_EQ(r.status, tpf::ExportResult::Status::kWritten);
    EXPECT_EQ(r.folders, 2u);
    EXPECT_EQ(r.templates, 3u);
    EXPECT_TRUE(r.leftOut.empty());
    EXPECT_EQ(Slurp(box / "out/deep/p.tpf"), golden);

    // Without sub-folders only the first block is there.
    std::string text;
    r = tpf::BuildPackage(box / "Cards", false, &text);
    ASSERT_EQ(r.status, tpf::ExportResult::Status::kBuilt);
    std::size_t second = golden.find("\t\t<Folder>Cards\\Sub");
    EXPECT_EQ(text, golden.substr(0, second) + std::string(tpf::kTail));
}

TEST(TemplatePackage, RoundTripRecreatesTheTreeCutAfterTheTemplate) {
    Sandbox box;
    MakeCards(box);
    std::string text;
    ASSERT_EQ(tpf::BuildPackage(box / "Cards", true, &text).status,
              tpf::ExportResult::Status::kBuilt);
    mkdir((box / "dest").c_str(), 0777);
    tpf::ImportPlan plan = tpf::PlanImport(text, box / "dest");
    ASSERT_EQ(plan.status, tpf::ImportPlan::Status::kReady);
    EXPECT_TRUE(plan.existing.empty());
    tpf::ImportResult r = tpf::ExecuteImport(plan, text, box / "dest", {.sync = false});
    ASSERT_EQ(r.status, tpf::ImportResult::Status::kDone);
    EXPECT_EQ(r.written, 3u);

    struct {
        const char* file;
        const char* expected;
    } kFiles[] = {
        {"Cards/a.xml",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Template Name=\"A\">\n<Text>x</Text>\n"
         "</Template>"},
        // Every copy of the declaration comes back; the text ends after the
        // first end tag.
        {"Cards/b.XML",
         "<?xml version=\"1.0\"?><Template><!-- <?xml version=\"1.0\"?> --></Template>"},
        {"Cards/Sub/caf\xC3\xA9.xml",
         "<?xml version=\"1.0\"?>\r\n<Template Name=\"C\"/>\r\n</Template>"},
    };
    for (const auto& f : kFiles)
        EXPECT_EQ(Slurp(box / ("dest/" + std::string(f.file))), f.expected) << f.file;
    std::vector<std::string> tree;
    for (const std::string& e : box.Tree())
        if (e.rfind("dest", 0) == 0)
            tree.push_back(e);
    EXPECT_EQ(tree, (std::vector<std::string>{"dest/", "dest/Cards/", "dest/Cards/Sub/",
                                              "dest/Cards/Sub/caf\xC3\xA9.xml 56",
                                              "dest/Cards/a.xml 90", "dest/Cards/b.XML 72"}));

    // Importing into the folder it came from lists every template again.
    tpf::ImportPlan again = tpf::PlanImport(text, box.root());
    ASSERT_EQ(again.status, tpf::ImportPlan::Status::kReady);
    EXPECT_EQ(again.existing, (std::vector<std::string>{box / "Cards/a.xml", box / "Cards/b.XML",
                                                        box / "Cards/Sub/caf\xC3\xA9.xml"}));
}

TEST(TemplatePackage, WhatExportLeavesOut) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // relative path, text
        tpf::ExportResult::Status status;
        std::size_t templates;
        std::vector<std::string> leftOut;  // relative to the folder's parent
    };
    const std::string ok = "<?xml version=\"1.0\"?><Template></Template>";
    const Case kCases[] = {
        {"no template has its end tag",
         {{"N/a.xml", "<?xml version=\"1.0\"?><Template>"}, {"N/b.xml", "<?xml version=\"1.0\"?>"}},
         tpf::ExportResult::Status::kNothingToExport,
         0,
         {}},
        {"leading blank line and byte-order mark",
         {{"N/a.xml", " " + ok}, {"N/b.xml", "\xEF\xBB\xBF" + ok}, {"N/c.xml", "\n" + ok}},
         tpf::ExportResult::Status::kNothingToExport,
         0,
         {}},
        {"an empty folder", {}, tpf::ExportResult::Status::kNothingToExport, 0, {}},
        {"names a package cannot carry are named",
         {{"N/good.xml", ok},
          {"N/line\nfeed.xml", ok},
          {"N/carriage\rreturn.xml", ok},
          {"N/back\\slash.xml", ok},
          {"N/tab\t.xml", ok},
          {"N/\xE6\x97\xA5\xE6\x9C\xAC.xml", ok},
          {"N/\xFF.xml", ok},
          {"N/c1\xC2\x85.xml", ok},
          {"N/<File>.xml", ok},
          {"N/sub\x01/x.xml", ok}},
         tpf::ExportResult::Status::kBuilt,
         1,
         {"N/line\nfeed.xml", "N/carriage\rreturn.xml", "N/back\\slash.xml", "N/tab\t.xml",
          "N/\xE6\x97\xA5\xE6\x9C\xAC.xml", "N/\xFF.xml", "N/c1\xC2\x85.xml", "N/<File>.xml",
          "N/sub\x01"}},
    };
    for (const Case& c : kCases) {
        Sandbox box;
        mkdir((box / "N").c_str(), 0777);
        for (const auto& [rel, text] : c.files) {
            std::string dir = platform::SplitPath(box / rel).folder;
            mkdir(dir.c_str(), 0777);
            Put(box / rel, text);
        }
        tpf::ExportResult r = tpf::ExportTemplates(box / "N", true, box / "p.tpf");
        EXPECT_EQ(r.status, c.status == tpf::ExportResult::Status::kBuilt
                                ? tpf::ExportResult::Status::kWritten
                                : c.status)
            << c.what;
        EXPECT_EQ(r.templates, c.templates) << c.what;
        EXPECT_EQ(platform::FileExists(box / "p.tpf"), r.templates > 0) << c.what;
        std::vector<std::string> left, expected;
        for (const tpf::LeftOut& l : r.leftOut)
            left.push_back(l.path);
        for (const std::string& e : c.leftOut)
            expected.push_back(box / e);
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected) << c.what;
        // The message says what happened and names what was left out.
        std::string words = tpf::DescribeExport(r, box / "N", box / "p.tpf");
        if (r.templates == 0) {
            EXPECT_NE(words.find("Nothing was exported"), std::string::npos);
        }
        for (const std::string& e : expected)
            EXPECT_NE(words.find(e), std::string::npos) << e;
    }
}

TEST(TemplatePackage, ExportSaysWhenThePackageCannotBeCreated) {
    Sandbox box;
    mkdir((box / "N").c_str(), 0777);
    Put(box / "N/a.xml", "<?xml version=\"1.0\"?><Template></Template>");
    Put(box / "file", "x");
    tpf::ExportResult r = tpf::ExportTemplates(box / "N", true, box / "file/sub/p.tpf");
    EXPECT_EQ(r.status, tpf::ExportResult::Status::kCannotCreate);
    EXPECT_NE(tpf::DescribeExport(r, box / "N", box / "file/sub/p.tpf").find(box / "file"),
              std::string::npos);
    EXPECT_EQ(tpf::ExportTemplates(box / "N", true, "").status,
              tpf::ExportResult::Status::kNoPackagePath);
    EXPECT_EQ(tpf::ExportTemplates(box / "missing", true, box / "p.tpf").status,
              tpf::ExportResult::Status::kFolderUnreadable);
    EXPECT_FALSE(platform::FileExists(box / "p.tpf"));
}

TEST(TemplatePackage, OverwriteMessageListsTwentyThenDots) {
    struct Case {
        int count;
        int listed;
        bool dots;
    };
    for (Case c :
         {Case{1, 1, false}, Case{19, 19, false}, Case{20, 20, true}, Case{25, 20, true}}) {
        std::vector<std::string> paths;
        for (int i = 0; i < c.count; ++i)
            paths.push_back("/lib/N/t" + std::to_string(i) + ".xml");
        std::string text = tpf::OverwriteMessage("/x/p.tpf", paths, "/lib/");
        std::string expected =
            "Importing the file: /x/p.tpf\n\nThe following templates will be "
            "overwritten:\n";
        for (int i = 0; i < c.listed; ++i)
            expected += "/N/t" + std::to_string(i) + ".xml\n";
        if (c.dots)
            expected += "...";
        EXPECT_EQ(text, expected) << c.count;
    }
    // A target outside the library is shown whole.
    EXPECT_NE(tpf::OverwriteMessage("p", {"/elsewhere/a.xml"}, "/lib").find("\n/elsewhere/a.xml\n"),
              std::string::npos);
}

TEST(TemplatePackage, TextTransformationBothWays) {
    struct Case {
        std::string in, package, back;
    };
    const Case kCases[] = {
        {"<?xml version=\"1.0\"?><Template/></Template>\n",
         "<Header>?xml version=\"1.0\"?</Header><Template/></Template>",
         "<?xml version=\"1.0\"?><Template/></Template>"},
        // The same declaration again inside the text turns too; another does not.
        {"<?xml version=\"1.0\"?><Template>a <?xml version=\"1.0\"?> <?xml x?></Template>junk",
         "<Header>?xml version=\"1.0\"?</Header><Template>a <Header>?xml version=\"1.0\"?</Header> "
         "<?xml x?></Template>",
         "<?xml version=\"1.0\"?><Template>a <?xml version=\"1.0\"?> <?xml x?></Template>"},
    };
    for (const Case& c : kCases) {
        EXPECT_TRUE(tpf::Qualifies(c.in));
        EXPECT_EQ(tpf::ToPackageText(c.in), c.package);
        EXPECT_EQ(tpf::FromPackageText(c.package + " \r\n\t"), c.back);
    }
}

// How one package from testdata/packages/hostile fares, in a sandbox laid
// out as
//     outside/keep        a file nobody may touch
//     dest/               the destination (with what the case plants)
enum class Plant { kNothing, kFileAtN, kLinkAtN, kLinkAsTemplate, kFolderAsTemplate };

struct HostileCase {
    const char* file;
    Plant plant;
    tpf::ImportPlan::Status plan;
    tpf::ImportResult::Status result;
    std::vector<std::string> written;  // below dest/, besides what was planted
    const char* words;                 // in the message
};

std::vector<std::string> RunHostile(const HostileCase& c, const std::string& package,
                                    std::string* words) {
    Sandbox box;
    mkdir((box / "outside").c_str(), 0777);
    Put(box / "outside/keep", "keep");
    mkdir((box / "dest").c_str(), 0777);
    switch (c.plant) {
        case Plant::kNothing:
            break;
        case Plant::kFileAtN:
            Put(box / "dest/N", "file");
            break;
        case Plant::kLinkAtN:
            symlink((box / "outside").c_str(), (box / "dest/N").c_str());
            break;
        case Plant::kLinkAsTemplate:
            mkdir((box / "dest/N").c_str(), 0777);
            symlink((box / "outside/keep").c_str(), (box / "dest/N/a.xml").c_str());
            break;
        case Plant::kFolderAsTemplate:
            mkdir((box / "dest/N").c_str(), 0777);
            mkdir((box / "dest/N/a.xml").c_str(), 0777);
            break;
    }
    std::vector<std::string> before = box.Tree();

    std::string text, error;
    tpf::ImportPlan plan;
    tpf::ImportResult result;
    if (!tpf::ReadPackage(package, &text, &error)) {
        *words = error;
    } else {
        plan = tpf::PlanImport(text, box / "dest");
        EXPECT_EQ(plan.status, c.plan) << c.file << ": " << plan.problem;
        result = tpf::ExecuteImport(plan, text, box / "dest", {.sync = false});
        EXPECT_EQ(result.status, c.result) << c.file;
        *words = tpf::DescribeImport(plan, result, package);
    }
    // Everything that is new in the sandbox.
    std::vector<std::string> after = box.Tree(), added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    std::vector<std::string> removed;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(removed));
    EXPECT_TRUE(removed.empty()) << c.file << ": " << removed.front();
    EXPECT_EQ(Slurp(box / "outside/keep"), "keep") << c.file;
    return added;
}

TEST(TemplatePackage, HostilePackagesWriteNothingOutsideTheDestination) {
    using P = tpf::ImportPlan::Status;
    using R = tpf::ImportResult::Status;
    const HostileCase kCases[] = {
        {"not-a-package.tpf",
         Plant::kNothing,
         P::kNotPackage,
         R::kRefused,
         {},
         "not a template package"},
        {"head-only.tpf",
         Plant::kNothing,
         P::kNotPackage,
         R::kRefused,
         {},
         "not a template package"},
        {"tail-missing.tpf",
         Plant::kNothing,
         P::kNotPackage,
         R::kRefused,
         {},
         "not a template package"},
        {"empty-folder-path.tpf", Plant::kNothing, P::kEmptyFolder, R::kRefused, {}, "empty path"},
        {"empty-file-name.tpf", Plant::kNothing, P::kEmptyName, R::kRefused, {}, "empty name"},
        {"dotdot.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "the name \"..\""},
        {"sub-dotdot.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "sub\\..\\..\\x"},
        {"absolute.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "an empty name"},
        {"drive-letter.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "drive letter"},
        {"slash-in-name.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "a/b.xml"},
        {"slash-in-folder.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "\"/\""},
        {"backslash-in-name.tpf",
         Plant::kNothing,
         P::kUnsafeName,
         R::kRefused,
         {},
         "..\\..\\evil.xml"},
        {"nul-in-name.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "a\\x00b.xml"},
        {"nul-in-folder.tpf",
         Plant::kNothing,
         P::kUnsafeName,
         R::kRefused,
         {},
         "control character"},
        {"newline-in-name.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "a\\x0Db.xml"},
        {"dot-name.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "the name \"..\""},
        {"undefined-byte.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "no character"},
        {"long-name.tpf", Plant::kNothing, P::kUnsafeName, R::kRefused, {}, "longer than"},
        {"folder-is-file.tpf", Plant::kFileAtN, P::kInTheWay, R::kRefused, {}, "is a file"},
        {"link-in-destination.tpf", Plant::kLinkAtN, P::kInTheWay, R::kRefused, {}, "link"},
        {"link-as-template.tpf", Plant::kLinkAsTemplate, P::kInTheWay, R::kRefused, {}, "link"},
        {"template-is-folder.tpf",
         Plant::kFolderAsTemplate,
         P::kInTheWay,
         R::kRefused,
         {},
         "folder"},
        // Ending conditions: what came before stays written and is counted.
        {"no-header.tpf",
         Plant::kNothing,
         P::kReady,
         R::kStopped,
         {"dest/N/", "dest/N/a.xml 52"},
         "1 template was imported before that"},
        {"folder-not-closed.tpf",
         Plant::kNothing,
         P::kReady,
         R::kStopped,
         {"dest/N/", "dest/N/a.xml 52"},
         "\"M\" is not closed"},
        {"file-not-closed.tpf",
         Plant::kNothing,
         P::kReady,
         R::kStopped,
         {"dest/M/", "dest/N/", "dest/N/a.xml 52"},
         "\"M/b.xml\" is not closed"},
        // Well-formed ones.
        {"empty-file-block.tpf",
         Plant::kNothing,
         P::kReady,
         R::kDone,
         {"dest/N/", "dest/N/a.xml 52", "dest/N/b.xml 52"},
         ""},
        {"windows-1252-names.tpf",
         Plant::kNothing,
         P::kReady,
         R::kDone,
         {"dest/Caf\xC3\xA9/", "dest/Caf\xC3\xA9/\xE2\x82\xACuro \xE2\x80\x9Cq\xE2\x80\x9D.xml 52"},
         ""},
    };
    // With openat2 and with the walk one component at a time.
    for (bool openat2 : {true, false}) {
        tpf::UseOpenat2(openat2);
        for (const HostileCase& c : kCases) {
            std::string words;
            std::vector<std::string> added =
                RunHostile(c, kPackages + "/hostile/" + c.file, &words);
            EXPECT_EQ(added, c.written) << c.file;
            EXPECT_NE(words.find(c.words), std::string::npos) << c.file << ": " << words;
        }
    }
    tpf::UseOpenat2(true);
}

TEST(TemplatePackage, LargePackagesImportInLinearTime) {
    Sandbox box;
    // 10 000 folder blocks, one template each, and one template of 50 MB.
    std::string text(tpf::kHead);
    for (int i = 0; i < 10000; ++i)
        text += "\t\t<Folder>N\\f" + std::to_string(i) +
                "\n\t\t\t<File>a.xml\n<Header>?xml version=\"1.0\"?</Header><Template/>"
                "</Template>\t\t\t</File>\n\t\t</Folder>\n";
    text +=
        "\t\t<Folder>Big\n\t\t\t<File>big.xml\n<Header>?xml version=\"1.0\"?</Header><Template>" +
        std::string(50 << 20, 'x') + "</Template>\t\t\t</File>\n\t\t</Folder>\n";
    text += tpf::kTail;
    Put(box / "big.tpf", text);
    mkdir((box / "dest").c_str(), 0777);
    std::string read, error;
    ASSERT_TRUE(tpf::ReadPackage(box / "big.tpf", &read, &error)) << error;
    tpf::ImportPlan plan = tpf::PlanImport(read, box / "dest");
    ASSERT_EQ(plan.status, tpf::ImportPlan::Status::kReady);
    EXPECT_EQ(plan.fileCount, 10001u);
    tpf::ImportResult r = tpf::ExecuteImport(plan, read, box / "dest", {.sync = false});
    EXPECT_EQ(r.status, tpf::ImportResult::Status::kDone);
    EXPECT_EQ(r.written, 10001u);
    struct stat st;
    ASSERT_EQ(stat((box / "dest/Big/big.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, (50 << 20) + 42);
    // Planned again, every one of them is there already.
    EXPECT_EQ(tpf::PlanImport(read, box / "dest").existing.size(), 10001u);
}

TEST(TemplatePackage, ReadingRefusesWhatNoPackageCanBe) {
    Sandbox box;
    std::string text, error;
    EXPECT_FALSE(tpf::ReadPackage(box / "missing.tpf", &text, &error));
    EXPECT_NE(error.find("missing.tpf"), std::string::npos);
    EXPECT_FALSE(tpf::ReadPackage(box.root(), &text, &error));  // a folder
    // A sparse file one byte over the cap is refused without being read.
    int fd = open((box / "huge.tpf").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(tpf::kMaxPackageBytes) + 1), 0);
    close(fd);
    EXPECT_FALSE(tpf::ReadPackage(box / "huge.tpf", &text, &error));
    EXPECT_NE(error.find("256 MB"), std::string::npos) << error;
}

TEST(TemplatePackage, KeepingExistingTargetsAndCancelling) {
    Sandbox box;
    std::string text;
    ASSERT_TRUE(tpf::ReadPackage(kPackages + "/golden/small.tpf", &text, nullptr));
    mkdir((box / "dest").c_str(), 0777);
    mkdir((box / "dest/Cards").c_str(), 0777);
    Put(box / "dest/Cards/a.xml", "old");
    tpf::ImportPlan plan = tpf::PlanImport(text, box / "dest");
    ASSERT_EQ(plan.existing, std::vector<std::string>{box / "dest/Cards/a.xml"});

    // Cancelled after the first template: that one stays written.
    int calls = 0;
    tpf::ImportResult r = tpf::ExecuteImport(plan, text, box / "dest", {.sync = false},
                                             [&](std::size_t, std::size_t) { return ++calls < 2; });
    EXPECT_EQ(r.status, tpf::ImportResult::Status::kCancelled);
    EXPECT_EQ(r.written, 1u);
    EXPECT_NE(Slurp(box / "dest/Cards/a.xml"), "old");
    EXPECT_FALSE(platform::FileExists(box / "dest/Cards/b.XML"));
    EXPECT_NE(tpf::DescribeImport(plan, r, "p").find("1 template was imported"), std::string::npos);

    Put(box / "dest/Cards/a.xml", "old");
    r = tpf::ExecuteImport(plan, text, box / "dest", {.keepExisting = true, .sync = false});
    EXPECT_EQ(r.status, tpf::ImportResult::Status::kDone);
    EXPECT_EQ(r.written, 2u);
    EXPECT_EQ(r.kept, 1u);
    EXPECT_EQ(Slurp(box / "dest/Cards/a.xml"), "old");
    // No temporaries are left behind.
    for (const std::string& e : box.Tree())
        EXPECT_EQ(e.find("corvantis-tmp"), std::string::npos) << e;
}

}  // namespace

namespace {

// Links planted after the check (as by another process) still cannot
// redirect a write: folders are opened without following links, and a
// link where a template goes stops the import rather than being written
// through.
TEST(TemplatePackage, LinksPlantedAfterTheCheckAreNotFollowed) {
    for (bool openat2 : {true, false}) {
        tpf::UseOpenat2(openat2);
        for (bool linkFolder : {true, false}) {
            Sandbox box;
            mkdir((box / "outside").c_str(), 0777);
            Put(box / "outside/a.xml", "keep");
            mkdir((box / "dest").c_str(), 0777);
            std::string text;
            ASSERT_TRUE(tpf::ReadPackage(kPackages + "/hostile/no-header.tpf", &text, nullptr));
            tpf::ImportPlan plan = tpf::PlanImport(text, box / "dest");
            ASSERT_EQ(plan.status, tpf::ImportPlan::Status::kReady);
            if (linkFolder) {
                symlink((box / "outside").c_str(), (box / "dest/N").c_str());
            } else {
                mkdir((box / "dest/N").c_str(), 0777);
                symlink((box / "outside/a.xml").c_str(), (box / "dest/N/a.xml").c_str());
            }
            tpf::ImportResult r = tpf::ExecuteImport(plan, text, box / "dest", {.sync = false});
            EXPECT_EQ(r.status, tpf::ImportResult::Status::kWriteFailed);
            EXPECT_EQ(r.written, 0u);
            EXPECT_EQ(Slurp(box / "outside/a.xml"), "keep");
            std::vector<std::string> outside;
            for (const std::string& e : box.Tree())
                if (e.rfind("outside", 0) == 0)
                    outside.push_back(e);
            EXPECT_EQ(outside, (std::vector<std::string>{"outside/", "outside/a.xml 4"}));
            if (!linkFolder) {
                struct stat st;
                ASSERT_EQ(lstat((box / "dest/N/a.xml").c_str(), &st), 0);
                EXPECT_TRUE(S_ISLNK(st.st_mode));
            }
        }
    }
    tpf::UseOpenat2(true);
}

}  // namespace

namespace {

// A deep folder path is made one component at a time; one that would not
// fit a path is refused before anything is written.
TEST(TemplatePackage, DeepFolderPaths) {
    for (int depth : {500, 2000}) {
        Sandbox box;
        mkdir((box / "dest").c_str(), 0777);
        std::string path = "a";
        for (int i = 1; i < depth; ++i)
            path += "\\a";
        std::string text = std::string(tpf::kHead) + "\t\t<Folder>" + path +
                           "\n\t\t\t<File>t.xml\n<Header>?xml version=\"1.0\"?</Header><Template/>"
                           "</Template>\t\t\t</File>\n\t\t</Folder>\n" +
                           std::string(tpf::kTail);
        tpf::ImportPlan plan = tpf::PlanImport(text, box / "dest");
        if (depth == 2000) {
            EXPECT_EQ(plan.status, tpf::ImportPlan::Status::kUnsafeName);
            EXPECT_NE(plan.problem.find("too long"), std::string::npos) << plan.problem;
            EXPECT_EQ(box.Tree(), std::vector<std::string>{"dest/"});
            continue;
        }
        ASSERT_EQ(plan.status, tpf::ImportPlan::Status::kReady);
        tpf::ImportResult r = tpf::ExecuteImport(plan, text, box / "dest", {.sync = false});
        EXPECT_EQ(r.status, tpf::ImportResult::Status::kDone);
        EXPECT_EQ(r.written, 1u);
        std::string file = box / "dest";
        for (int i = 0; i < depth; ++i)
            file += "/a";
        EXPECT_TRUE(platform::FileExists(file + "/t.xml"));
    }
}

}  // namespace
