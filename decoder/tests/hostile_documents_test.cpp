// Hostile layout documents (testdata/layout/hostile) through the real module:
// each gives a clean result code, never a crash, in bounded time and memory.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "decoder/tests/idp_host.h"
#include "decoder/tests/layout_fixture.h"

using namespace layouttest;
namespace fs = std::filesystem;

namespace {

// Expected result codes for one hostile file.
struct Expected {
    int32_t open;        // IDP_OpenImage
    // Read only when the open is expected to succeed.
    int32_t decodeLast;  // IDP_PageDecode of the last page, when the open succeeded
};

// Every file of the folder has a row; a new file needs one.
const std::map<std::string, Expected> kCases = {
    {"empty.PLP", {-1, 0}},
    {"no-root.PLP", {-1, 0}},
    {"root-without-pages.PLP", {-1, 0}},
    {"page-before-root.PLP", {-1, 0}},
    {"cut-off-mid-element.PLP", {-1, 0}},
    {"unbalanced-tags.PLP", {-1, 0}},
    {"wrongly-nested-tags.PLP", {-1, 0}},
    {"no-template.PLP", {-1, 0}},
    {"refused-template.PLP", {-1, 0}},
    {"size-without-unit.PLP", {-1, 0}},
    {"missing-area.PLP", {-1, 0}},
    {"area-of-other-kind.PLP", {-1, 0}},
    {"size-1e300.PLP", {-1, 0}},
    {"size-minus-1e300.PLP", {-1, 0}},
    {"size-nan.PLP", {-1, 0}},
    {"area-position-1e300.PLP", {-1, 0}},
    {"zoom-nan.PLP", {-1, 0}},
    {"zoom-1e300.PLP", {-1, 0}},
    {"position-minus-1e300.PLP", {-1, 0}},
    {"crop-nan.PLP", {-1, 0}},
    {"crop-1e300.PLP", {-1, 0}},
    {"entity-expansion.PLP", {-1, 0}},
    {"second-page-bad.PLP", {0, -1}},
};

}  // namespace

TEST(HostileDocuments, EachGivesACleanResult) {
    IDPHost host;
    ASSERT_TRUE(host.Ready());
    const fs::path folder = CV_TESTDATA_DIR "/layout/hostile";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto it = kCases.find(name);
        // ASSERT stops the test at once on a file with no row.
        ASSERT_NE(it, kCases.end()) << "a hostile document without a row in the table";
        ++seen;
        void* image = nullptr;
        ASSERT_EQ(host.Open(entry.path().string(), &image), it->second.open);
        if (it->second.open != 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        IDP_ImageInfo info{};
        ASSERT_EQ(host.GetImageInfo(image, &info), 0);
        std::vector<unsigned char> bytes;
        IDP_DecodeResult result{};
        // The last page is checked: index pageCount - 1. For "second-page-bad" that is the bad
        // page, so the decode answers -1.
        EXPECT_EQ(host.Decode(image, info.pageCount - 1, 50, 50, &bytes, &result),
                  it->second.decodeLast);
        EXPECT_EQ(result.metafile, nullptr);
        // The first page stays usable.
        EXPECT_EQ(host.Decode(image, 0, 50, 50, &bytes), 0);
        EXPECT_EQ(host.CloseImage(image), 0);
    }
    // Catches rows whose file is no longer in the folder.
    EXPECT_EQ(seen, static_cast<int>(kCases.size()));
}

// One real page followed by 99,999 empty definitions must open, and give its page count, well
// under 10 s. Pages are only parsed when decoded.
TEST(HostileDocuments, HundredThousandPagesOpenWithoutParsingThem) {
    IDPHost host;
    ASSERT_TRUE(host.Ready());
    TempDir dir;
    std::string text = "<?xml version=\"1.0\"?>\n<ZYNCorvantisDocument15>\n" + LetterPage(0xFFFFFF);
    // Each appended definition is 34 characters, so 40 a page reserves enough.
    text.reserve(text.size() + 100000 * 40);
    for (int i = 1; i < 100000; ++i)
        text += "<PageDefinition></PageDefinition>\n";
    text += "</ZYNCorvantisDocument15>\n";
    const auto start = std::chrono::steady_clock::now();
    void* image = nullptr;
    ASSERT_EQ(host.Open(dir.Write("many.PLP", text), &image), 0);
    IDP_ImageInfo info{};
    ASSERT_EQ(host.GetImageInfo(image, &info), 0);
    EXPECT_EQ(info.pageCount, 100000);
    EXPECT_EQ(info.flags, 1u);
    std::vector<unsigned char> bytes;
    // Index 99999 is an empty definition, so the decode answers -1. Index 100000 is past the end:
    // decoding it answers -1, and GetPageInfo answers -9.
    EXPECT_EQ(host.Decode(image, 99999, 10, 10, &bytes), -1);  // an empty definition
    EXPECT_EQ(host.Decode(image, 100000, 10, 10, &bytes), -1);
    IDP_PageInfo pinfo{};
    EXPECT_EQ(host.GetPageInfo(image, 100000, &pinfo), -9);
    EXPECT_EQ(host.CloseImage(image), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(HostileDocuments, AGigabyteDocumentIsRefusedWithoutReadingIt) {
    IDPHost host;
    ASSERT_TRUE(host.Ready());
    TempDir dir;
    const std::string path = dir.Write("huge.PLP", "<ZYNCorvantisDocument15>" + LetterPage(0));
    // The file is extended to 1 GiB. Open must refuse it within 2 s, which shows the size is
    // judged before the content is read.
    fs::resize_file(path, std::uintmax_t{1} << 30);  // sparse: no disk space taken
    const auto start = std::chrono::steady_clock::now();
    void* image = nullptr;
    EXPECT_EQ(host.Open(path, &image), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
