// PageDecoder.ZPL through its entry points, loaded with dlopen as a host
// loads it; and the image object's lazy page building in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decoder/dib.h"
#include "decoder/page_decoder/page_renderer.h"
#include "decoder/page_decoder/plp_image.h"
#include "decoder/tests/idp_host.h"
#include "decoder/tests/layout_fixture.h"

using namespace layouttest;

namespace {

// Copies the 40-byte header from the front of a decoded block. A block shorter than the header
// yields an all-zero header instead.
BITMAPINFOHEADER Header(const std::vector<unsigned char>& bytes) {
    BITMAPINFOHEADER h{};
    if (bytes.size() >= sizeof h)
        std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

// The colour (0x00BBGGRR) of pixel (x, y), y counted from the top, of a
// packed 24-bit bottom-up bitmap.
unsigned Pixel(const std::vector<unsigned char>& bytes, int x, int y) {
    const BITMAPINFOHEADER h = Header(bytes);
    // Rows are padded to a multiple of four bytes. A width of 201 gives 4824 bits, and (4824 + 31)
    // / 32 = 151 words, or 604 bytes, as PackedBitmapHeaderAndSizes expects.
    const size_t stride = ((24 * h.biWidth + 31) / 32) * 4;
    // Pixels start right after the 40-byte header. The last stored row is the top one, so row y
    // sits at biHeight − 1 − y. Each pixel is stored blue, green, red and is packed back with red
    // in the lowest byte. (x, y) must lie inside the bitmap.
    const unsigned char* p =
        bytes.data() + 40 + static_cast<size_t>(h.biHeight - 1 - y) * stride + 3 * x;
    return p[2] | (p[1] << 8) | (p[0] << 16);
}

// Each test gets a freshly loaded host and a temporary folder that is deleted afterwards. SetUp
// stops the test if any of the seven entry points failed to resolve, so the test bodies call them
// without null checks.
class PageDecoderModule : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(host.Ready()); }
    IDPHost host;
    TempDir dir;
};

}  // namespace

// The information block is a single object. Two calls return the same pointer, and so does a call
// after a second Init with an empty InitInfo. The format and capability values are pinned exactly
// as the module reports them.
TEST_F(PageDecoderModule, PlugInInformation) {
    IDP_PlugInInfo* first = nullptr;
    IDP_PlugInInfo* second = nullptr;
    ASSERT_EQ(host.GetPlugInInfo(&first), 0);
    ASSERT_EQ(host.GetPlugInInfo(&second), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first->name, "Corvantis");
    EXPECT_EQ(first->version, 100);
    ASSERT_EQ(first->formatCount, 1);
    const IDP_FormatInfo& f = first->formats[0];
    EXPECT_EQ(f.formatCode, 0x00504C50u);
    EXPECT_EQ(std::memcmp(&f.formatCode, "PLP", 4), 0);
    EXPECT_EQ(f.formatCode2, 0x00504C50u);
    EXPECT_STREQ(f.description, "Corvantis Document");
    EXPECT_STREQ(f.extension, "PLP");
    EXPECT_STREQ(f.extension2, "PLP");
    EXPECT_STREQ(f.extensionList, "PLP");
    EXPECT_EQ(f.extensionList[4], '\0');  // the list ends with an empty string
    EXPECT_EQ(f.capabilityFlags, 0x00808040u);
    EXPECT_EQ(f.text, nullptr);
    // A second initialisation changes nothing.
    IDP_InitInfo info{};
    EXPECT_EQ(host.Init(&info), 0);
    ASSERT_EQ(host.GetPlugInInfo(&second), 0);
    EXPECT_EQ(first, second);
}

// The name is judged by its last extension, ignoring case, before the file is opened. A missing
// photo.jpg gets -6, while a missing .plp file gets -1. dir.d/f shows that a dot in a folder name
// does not count as an extension.
TEST_F(PageDecoderModule, OpensOnlyNamesEndingInPlp) {
    const std::string doc = Document({LetterPage(0xFFFFFF)});
    const struct {
        const char* name;
        bool exists;
        int32_t result;
    } cases[] = {
        {"a.plp", true, 0},       {"b.Plp", true, 0},         {"c.PLP", true, 0},
        {"d.plpx", true, -6},     {"e.plp.bak", true, -6},    {"noext", true, -6},
        {"photo.jpg", false, -6}, {"missing.plp", false, -1}, {"dir.d/f", true, -6},
    };
    // Makes dir.d a folder so that writing dir.d/f lands inside it.
    std::filesystem::create_directories(dir.path() + "/dir.d");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.exists ? dir.Write(c.name, doc) : dir.path() + "/" + c.name;
        void* image = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(host.Open(path, &image), c.result);
        if (c.result == 0) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(host.CloseImage(image), 0);
        }
    }
    // A null path is refused like a bad name, and closing a null handle still succeeds.
    IDP_OpenParams noPath{};
    void* image = nullptr;
    EXPECT_EQ(host.OpenImage(&noPath, &image), -6);
    EXPECT_EQ(host.CloseImage(nullptr), 0);
}

// The sizes are those of the first page at 96 pixels per inch. flags is 1 only in the three-page
// case.
TEST_F(PageDecoderModule, ImageAndPageInformation) {
    const struct {
        const char* name;
        std::vector<std::string> pages;
        uint32_t flags;
        int width, height;
    } cases[] = {
        {"one Letter page", {LetterPage(0xFFFFFF)}, 0, 815, 1055},
        {"one A4 page", {A4Page(0xFFFFFF)}, 0, 793, 1122},
        {"three pages, A4 first", {A4Page(1), LetterPage(2), LetterPage(3)}, 1, 793, 1122},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* image = nullptr;
        ASSERT_EQ(host.Open(dir.Write("doc.PLP", Document(c.pages)), &image), 0);
        IDP_ImageInfo info{};
        ASSERT_EQ(host.GetImageInfo(image, &info), 0);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.formatCode, 0x00504C50u);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.bitsPerChannel, 8);
        EXPECT_EQ(info.channels, 3);
        EXPECT_EQ(info.pageCount, static_cast<int>(c.pages.size()));
        const int count = static_cast<int>(c.pages.size());
        // Index -1, the page count and a value far past it are all refused with -9, and each
        // leaves the output struct untouched.
        for (int page : {-1, count, count + 100}) {
            IDP_PageInfo pinfo{};
            pinfo.width = 12345;
            EXPECT_EQ(host.GetPageInfo(image, page, &pinfo), -9) << page;
            EXPECT_EQ(pinfo.width, 12345);  // not written
        }
        // Every page reports the first page's size.
        IDP_PageInfo pinfo{};
        // reserved is preset to show that GetPageInfo leaves it alone. The last page is the one
        // asked for, so in the third case a Letter page reports page 0's A4 size.
        pinfo.reserved = 777;
        ASSERT_EQ(host.GetPageInfo(image, count - 1, &pinfo), 0);
        EXPECT_EQ(pinfo.one, 1u);
        EXPECT_EQ(pinfo.width, c.width);
        EXPECT_EQ(pinfo.height, c.height);
        EXPECT_EQ(pinfo.bitsPerChannel, 8);
        EXPECT_EQ(pinfo.channels, 3);
        EXPECT_EQ(pinfo.reserved, 777);
        EXPECT_STREQ(pinfo.description, "Corvantis Document Page");
        EXPECT_EQ(host.CloseImage(image), 0);
    }
}

TEST_F(PageDecoderModule, PackedBitmapHeaderAndSizes) {
    void* image = nullptr;
    ASSERT_EQ(host.Open(dir.Write("doc.plp", Document({LetterPage(0x0000FF)})), &image), 0);
    // 70000 × 70000 needs a 210000-byte stride, about 14.7e9 bytes in all. INT32_MAX × 1 needs
    // over 6e9 bytes and 1 × INT32_MAX about 8.6e9. All of these exceed 32 bits, and zero or
    // negative sizes fail the same way.
    const struct {
        int width, height;
        int32_t result;
        uint32_t stride;
    } cases[] = {
        {200, 100, 0, 600},
        {201, 100, 0, 604},
        {1, 1, 0, 4},
        {203, 7, 0, 612},
        {0, 100, -1, 0},
        {100, 0, -1, 0},
        {-5, 10, -1, 0},
        {10, -5, -1, 0},
        // stride × height beyond 32 bits: refused, nothing allocated
        {70000, 70000, -1, 0},
        {INT32_MAX, 1, -1, 0},
        {1, INT32_MAX, -1, 0},
    };
    // Decode must clear the metafile pointer that IDPHost::Decode seeds with a non-null value, on
    // success and on failure alike. The bottom-right pixel sits in the first stored row's last
    // column.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<unsigned char> bytes;
        IDP_DecodeResult result{};
        EXPECT_EQ(host.Decode(image, 0, c.width, c.height, &bytes, &result), c.result);
        EXPECT_EQ(result.metafile, nullptr);
        if (c.result != 0) {
            EXPECT_EQ(result.bitmap, nullptr);
            continue;
        }
        // The block holds exactly the header plus the padded rows, while biSizeImage counts only
        // the rows.
        ASSERT_EQ(bytes.size(), 40u + size_t{c.stride} * c.height);
        const BITMAPINFOHEADER h = Header(bytes);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, c.stride * static_cast<uint32_t>(c.height));
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biClrUsed, 0u);
        EXPECT_EQ(Pixel(bytes, c.width - 1, c.height - 1), 0x0000FFu);  // red background
    }
    // Index past the last page: -1 from decode (and -9 from page info).
    std::vector<unsigned char> bytes;
    IDP_DecodeResult result{};
    EXPECT_EQ(host.Decode(image, 1, 10, 10, &bytes, &result), -1);
    EXPECT_EQ(host.Decode(image, -1, 10, 10, &bytes, &result), -1);
    EXPECT_EQ(result.bitmap, nullptr);
    EXPECT_EQ(result.metafile, nullptr);
    EXPECT_EQ(host.CloseImage(image), 0);
}

// The page is scaled to fit. For 420 × 297 against 21000 × 29700 the height decides, at 100 units
// per pixel. The page therefore spans x 0–209, and the box spans x 0–104 and y 0–148. Pixel (300,
// 150) lies past the page's right edge.
TEST_F(PageDecoderModule, RowsAreBottomUpAndThePageIsAnchoredTopLeft) {
    // A blue filled text box over the top-left quarter of an A4 page, drawn at
    // twice the page's aspect width: the right half is page background...
    // outside the page the bitmap keeps the cleared colour.
    TextArea box{0, 0, 10500, 14850, "", 0xFF0000, true};
    void* image = nullptr;
    ASSERT_EQ(host.Open(dir.Write("doc.PLP", Document({A4Page(0x00FF00, {box})})), &image), 0);
    std::vector<unsigned char> bytes;
    ASSERT_EQ(host.Decode(image, 0, 420, 297, &bytes), 0);
    EXPECT_EQ(Pixel(bytes, 10, 10), 0xFF0000u);    // the box, top-left
    EXPECT_EQ(Pixel(bytes, 10, 200), 0x00FF00u);   // page background below it
    EXPECT_EQ(Pixel(bytes, 200, 10), 0x00FF00u);   // the page's right half
    EXPECT_EQ(Pixel(bytes, 300, 150), 0x00FF00u);  // beyond the page: cleared too
    EXPECT_EQ(host.CloseImage(image), 0);
}

TEST_F(PageDecoderModule, FirstInstanceEndsOnTopAndEmptyTextAreasDrawNothing) {
    // Two filled boxes overlapping in the middle: instance 0 (blue) is drawn
    // last. A third box has its content switched off: no fill.
    std::string page = A4Page(0xFFFFFF, {{0, 0, 15000, 15000, "", 0xFF0000, true},
                                         {5000, 5000, 15000, 15000, "", 0x0000FF, true},
                                         {0, 20000, 5000, 5000, "", 0x00FF00, true}});
    // The last match is the third box, found by its BGColor of 0x00FF00 written in decimal, and
    // its UseTextData is switched to FALSE. The replaced span is only the Bool's opening, so the
    // rest of the content stays intact.
    const std::string on =
        "<Bool id=\"UseTextData\">TRUE</Bool><Int id=\"Fontsize\">12</Int>"
        "<Bool id=\"UseBGColor\">TRUE</Bool><Int id=\"BGColor\">65280";
    const size_t last = page.rfind(on);
    ASSERT_NE(last, std::string::npos);
    page.replace(last, std::strlen("<Bool id=\"UseTextData\">TRUE"),
                 "<Bool id=\"UseTextData\">FALSE");
    void* image = nullptr;
    ASSERT_EQ(host.Open(dir.Write("doc.PLP", Document({page})), &image), 0);
    std::vector<unsigned char> bytes;
    // At 100 units per pixel, box 0 covers 0–149 and box 1 covers 50–199 on both axes. The third
    // box covers x 0–49 and y 200–249, so (100, 100) lies in both of the first two boxes.
    ASSERT_EQ(host.Decode(image, 0, 210, 297, &bytes), 0);
    EXPECT_EQ(Pixel(bytes, 100, 100), 0xFF0000u);  // overlap: instance 0 on top
    EXPECT_EQ(Pixel(bytes, 170, 170), 0x0000FFu);  // instance 1 alone
    EXPECT_EQ(Pixel(bytes, 20, 220), 0xFFFFFFu);   // content off: background
    EXPECT_EQ(host.CloseImage(image), 0);
}

// Each order opens its own handle, so the second run cannot reuse pages built by the first. Byte
// equality shows that building page 2 before pages 0 and 1 changes none of them. The pairwise
// inequality shows the three pages really differ.
TEST_F(PageDecoderModule, PagesDecodedOutOfOrderEqualPagesDecodedInOrder) {
    const std::string doc = Document({
        LetterPage(0xEEEEEE, {{1000, 1000, 15000, 3000, "First page %p of %n"}}),
        A4Page(0xDDFFDD, {{2000, 8000, 12000, 4000, "Second", 0xFFCC00, true, 30}}),
        LetterPage(0xFFDDDD, {{500, 20000, 20000, 5000, "Third %p", 0x00CCFF, true, 20}}),
    });
    const std::string path = dir.Write("three.PLP", doc);
    // EXPECT is used rather than ASSERT because the lambda returns a value, and gtest's fatal
    // assertions compile only in functions returning void.
    auto decodeAll = [&](const std::vector<int>& order) {
        std::vector<std::vector<unsigned char>> pages(3);
        void* image = nullptr;
        EXPECT_EQ(host.Open(path, &image), 0);
        for (int i : order)
            EXPECT_EQ(host.Decode(image, i, 170, 220, &pages[static_cast<size_t>(i)]), 0) << i;
        host.CloseImage(image);
        return pages;
    };
    const auto inOrder = decodeAll({0, 1, 2});
    const auto outOfOrder = decodeAll({2, 0, 1});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(inOrder[i] == outOfOrder[i]) << "page " << i + 1;
    EXPECT_NE(inOrder[0], inOrder[1]);
    EXPECT_NE(inOrder[1], inOrder[2]);
    EXPECT_NE(inOrder[0], inOrder[2]);
}

TEST_F(PageDecoderModule, HandlesRenderOnSeveralThreadsAtOnce) {
    // Each thread has its own handle on the same document; every page must
    // come out as it does on one thread.
    const std::string path = dir.Write(
        "threads.PLP",
        Document({LetterPage(0xEEEEEE, {{1000, 1000, 15000, 3000, "Page %p of %n"}}),
                  A4Page(0xDDFFDD, {{2000, 8000, 12000, 4000, "Second", 0xFFCC00, true, 30}})}));
    // Errors are ignored here. A failed open or decode leaves empty or stale vectors, which the
    // comparison with expected then catches.
    auto render = [&](std::vector<std::vector<unsigned char>>* pages) {
        void* image = nullptr;
        if (host.Open(path, &image) != 0)
            return;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 2; ++i)
                host.Decode(image, i, 160, 200, &(*pages)[static_cast<size_t>(i)]);
        }
        host.CloseImage(image);
    };
    std::vector<std::vector<unsigned char>> expected(2);
    render(&expected);
    // This guards against a baseline that failed to decode. Its empty vectors would otherwise
    // equal thread results that failed the same way.
    ASSERT_FALSE(expected[0].empty());
    std::vector<std::vector<std::vector<unsigned char>>> results(
        4, std::vector<std::vector<unsigned char>>(2));
    // All four threads share one IDPHost and only read its function pointers. Each thread writes
    // only its own element of results.
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back(render, &r);
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_TRUE(r == expected);
}

// Uses CPlpImage in-process to count built pages. GetImageInfo builds only page 0, which supplies
// the size. Decoding page 3 then builds that page alone and leaves page 2 null. Page 1 holds no
// valid template, so it fails with -1 while page 4 still decodes.
TEST(PlpImage, BuildsOnlyTheRequestedPages) {
    TempDir dir;
    std::vector<std::string> pages;
    for (int i = 0; i < 5; ++i)
        pages.push_back(LetterPage(static_cast<unsigned>(i)));
    pages[1] = "\t<PageDefinition><Template><Broken/></Template></PageDefinition>\n";
    const std::string path = dir.Write("five.PLP", Document(pages));
    IDP_OpenParams params{};
    params.path = path.c_str();
    pagedecoder::CPlpImage image(&params);
    IDP_ImageInfo info{};
    ASSERT_EQ(image.GetImageInfo(&info), 0);
    EXPECT_EQ(image.PageCount(), 5);
    EXPECT_EQ(image.Version(), 1);
    EXPECT_EQ(image.Document()->GetBuiltCount(), 1);
    IDP_DecodeParams p{};
    p.pageIndex = 3;
    p.width = 8;
    p.height = 8;
    IDP_DecodeResult r{};
    ASSERT_EQ(image.PageDecode(&p, &r), 0);
    // The caller owns the returned block and must free it.
    GlobalFree(r.bitmap);
    EXPECT_EQ(image.Document()->GetBuiltCount(), 2);
    EXPECT_NE(image.Document()->GetPage(3), nullptr);
    EXPECT_EQ(image.Document()->GetPage(2), nullptr);
    // The broken page fails alone; the others stay usable.
    p.pageIndex = 1;
    EXPECT_EQ(image.PageDecode(&p, &r), -1);
    p.pageIndex = 4;
    ASSERT_EQ(image.PageDecode(&p, &r), 0);
    GlobalFree(r.bitmap);
}

TEST(PageRenderer, ScaleFontSizeAndPixels) {
    using pagedecoder::CPageRenderer;
    // ScaleFor takes the larger of the two units-per-pixel ratios, so the whole page fits. For 420
    // × 297 the ratios are 50 and 100, and 100 is used.
    EXPECT_EQ(CPageRenderer::ScaleFor(21000, 29700, 210, 297), 100.0f);
    EXPECT_EQ(CPageRenderer::ScaleFor(21000, 29700, 420, 297), 100.0f);  // the height decides
    EXPECT_EQ(CPageRenderer::ScaleFor(21000, 29700, 210, 594), 100.0f);  // the width decides
    CPageRenderer r;
    platform::Bitmap bitmap(96, 96);
    platform::DC dc(&bitmap);
    CPage page;
    page.templ.width = 2540;
    page.templ.height = 2540;
    ASSERT_TRUE(r.Render(96, 96, &dc, bitmap.surface(), &page, 1, 1));
    // A 2540-unit page rendered into 96 pixels gives 26.458334 units per pixel.
    EXPECT_EQ(r.Scale(), static_cast<float>(2540.0 / 96));
    EXPECT_EQ(r.FontSize(12, 96), 11);  // truncation: 12 points draw at 11
    EXPECT_EQ(r.px(2540), 95);          // 2540 / 26.458334f = 95.99999…
    // At 2 pixels the scale becomes 1270 units per pixel, and the 12-point size truncates to 0.
    ASSERT_TRUE(r.Render(2, 2, &dc, bitmap.surface(), &page, 1, 1));
    EXPECT_EQ(r.FontSize(12, 96), 0);  // at least 2 tenths, drawn at 0
    // These pin the pixel sizes that GetImageInfo and GetPageInfo report for Letter and A4,
    // matching ImageAndPageInformation.
    EXPECT_EQ(pagedecoder::PagePixels(21590, 96), 815);
    EXPECT_EQ(pagedecoder::PagePixels(27940, 96), 1055);
    EXPECT_EQ(pagedecoder::PagePixels(21000, 96), 793);
    EXPECT_EQ(pagedecoder::PagePixels(29700, 96), 1122);
}
