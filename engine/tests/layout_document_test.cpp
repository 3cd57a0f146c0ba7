// The layout-document model: scanning, page definitions, the sparse page
// table, reading and writing, the text interpreter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/layout_document.h"
#include "engine/page_factory.h"
#include "engine/text_interpreter.h"
#include "engine/xmlb_context.h"

namespace fs = std::filesystem;

namespace {

// Builds a minimal version 1.5 template: a named paper whose Width and Height strings carry a unit
// suffix, AutoRotate set, and the given tool groups. The defaults give a Letter page of 8.5 by 11
// inches, which later tests read back as 21590 by 27940 units.
std::string Template(const char* paper = "Letter", const char* width = "8.500000IN",
                     const char* height = "11.000000IN", const char* tools = "") {
    return std::string("<Template><Version>1.5</Version><Page><Name>") + paper +
           "</Name><Properties><String id=\"Width\">" + width + "</String><String id=\"Height\">" +
           height + "</String><Bool id=\"AutoRotate\">TRUE</Bool></Properties></Page><ToolList>" +
           tools + "</ToolList></Template>";
}

// Three tools in two groups: a Text tool at 1, 2, 3, 1 inches, an Image tool at 10, 20, 30, 40
// millimetres, and a second-group Text tool in RL units. They become areas 0, 1 and 2 of a built
// page, and Text() and image instances point at them by that index.
const char kTools[] =
    "<Group><Tool><Name>Text</Name><Properties><String id=\"XPos\">1.000000IN</String>"
    "<String id=\"YPos\">2.000000IN</String><String id=\"Width\">3.000000IN</String>"
    "<String id=\"Height\">1.000000IN</String></Properties></Tool>"
    "<Tool><Name>Image</Name><Properties><String id=\"XPos\">10.000000MM</String>"
    "<String id=\"YPos\">20.000000MM</String><String id=\"Width\">30.000000MM</String>"
    "<String id=\"Height\">40.000000MM</String></Properties></Tool></Group>"
    "<Group><Tool><Name>Text</Name><Properties><String id=\"XPos\">0RL</String>"
    "<String id=\"YPos\">0RL</String><String id=\"Width\">100RL</String>"
    "<String id=\"Height\">100RL</String></Properties></Tool></Group>";

// A text instance for the area at index `area`, with UseTextData set; `text` is inserted as given,
// unescaped, so tests can pass raw Latin-1 or Windows-1252 bytes.
std::string Text(int area, const std::string& text) {
    return "<TextInstance><Int id=\"Area\">" + std::to_string(area) +
           "</Int><Content><String id=\"Text\">" + text +
           "</String><Bool id=\"UseTextData\">TRUE</Bool></Content></TextInstance>";
}

// Wraps a page's inner markup in PageDefinition tags; tests also pass deliberately broken inner
// markup through it.
std::string Page(const std::string& inner) {
    return "<PageDefinition>" + inner + "</PageDefinition>";
}

// A whole document: the declaration, the root, then one page per line. The default root ends in
// "15", which the scanner reports as version 1 and Build() hands to the 1.5 parser; passing
// "ZYNCorvantisDocument" selects the 1.0 parser.
std::string Doc(const std::vector<std::string>& pages, const char* root = "ZYNCorvantisDocument15",
                const char* decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
    std::string s = std::string(decl) + "\n<" + root + ">\n";
    for (const auto& p : pages)
        s += p + "\n";
    return s + "</" + root + ">\n";
}

// A fresh folder under /tmp per test, removed with all its contents when the object goes out of
// scope, so files written by Save or Write never outlive the test.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/cv-layout-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    // Binary mode, so NUL bytes and Latin-1 bytes reach the file exactly as given; returns the
    // full path for the reader under test.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// What one scan reports; version starts at -1 so a case can tell whether the scan set it.
struct Scanned {
    bool ok = false;
    int version = -1;
    std::vector<int32_t> offsets;
    std::string error;
};

// Copies the text into a fresh context and scans it; a null error message becomes an empty string
// so cases can compare it directly.
Scanned ScanText(const std::string& text) {
    xmlBContext ctx;
    ctx.AppendBytes(text.data(), text.size());
    Scanned s;
    s.ok = xmlBScanDocument(&ctx, &s.offsets, &s.version);
    s.error = ctx.errorMessage ? ctx.errorMessage : "";
    return s;
}

// Builds page `index` of `text` into `doc`; the factory's result.
int Build(const std::string& text, int index, CLayoutDoc* doc, std::string* why = nullptr) {
    // The whole document is scanned on every call, so each Build() sees the same page offsets
    // however pages are built.
    xmlBContext ctx;
    ctx.AppendBytes(text.data(), text.size());
    std::vector<int32_t> offsets;
    int version = 0;
    // An index at or beyond the scanned page count, or a failed scan, gives 0 without touching the
    // document.
    if (!xmlBScanDocument(&ctx, &offsets, &version) || index >= static_cast<int>(offsets.size()))
        return 0;
    // Each offset points just past "<PageDefinition", so parsing starts inside the element of this
    // page alone.
    ctx.position = offsets[static_cast<size_t>(index)];
    CPageFactory factory;
    // A nonzero scan version picks the 1.5 parser, zero the 1.0 one; a null result means the
    // definition was refused.
    std::unique_ptr<CPageDefinition> def(version ? factory.Accept_PageDefinition15(&ctx)
                                                 : factory.Accept_PageDefinition10(&ctx));
    int r = 0;
    if (def != nullptr) {
        // The index must be set before filling, since it decides which slot of the sparse page
        // table the page goes into.
        def->SetIndex(index);
        r = factory.FillOnePage(doc, def.get());
    }
    // LastError is read whether or not a definition was produced, so a refusal at parse time and
    // one at fill time both give a reason.
    if (why != nullptr)
        *why = factory.LastError();
    return r;
}

}  // namespace

// Scanning rules: the root name is matched case-sensitively and may be followed by "15>", ">" or a
// space. Only the exact "15>" form gives version 1; "16" is accepted as version 0. Pages before
// the root and tags that merely start with "PageDefinition" are not counted, and every refusal
// reads "Unexpected end of file".
TEST(LayoutScan, VersionRootAndPageOffsets) {
    const std::string three =
        "<?xml version=\"1.0\"?><ZYNCorvantisDocument15>"
        "<PageDefinition>a</PageDefinition><PageDefinition x=\"1\"/>"
        "<PageDefinitionLonger/></ZYNCorvantisDocument15>";
    const struct {
        const char* name;
        std::string text;
        bool ok;
        int version;
        size_t pages;
    } cases[] = {
        {"declaration then 15>", "<?xml version=\"1.0\"?><ZYNCorvantisDocument15></x>", true, 1, 0},
        {"root then >", "<ZYNCorvantisDocument><PageDefinition/>", true, 0, 1},
        {"root, space, attribute", "<ZYNCorvantisDocument a=\"15\"><PageDefinition/>", true, 0, 1},
        {"other digits", "<ZYNCorvantisDocument16>", true, 0, 0},
        {"three pages", three, true, 1, 3},
        {"page before the root", "<PageDefinition/><ZYNCorvantisDocument15>", true, 1, 0},
        {"no root", "<Template><PageDefinition/></Template>", false, 0, 0},
        {"empty", "", false, 0, 0},
        {"root tag differs in case", "<zynCorvantisDocument15>", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scanned s = ScanText(c.text);
        EXPECT_EQ(s.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(s.error, "Unexpected end of file");
            continue;
        }
        EXPECT_EQ(s.version, c.version);
        EXPECT_EQ(s.offsets.size(), c.pages);
    }
    const Scanned s = ScanText(three);
    ASSERT_EQ(s.offsets.size(), 3u);
    // 15 is the length of "<PageDefinition", so each offset lands right after the tag name.
    for (int32_t off : s.offsets)
        EXPECT_EQ(three.substr(static_cast<size_t>(off) - 15, 15), "<PageDefinition");
}

TEST(LayoutScan, ReadsFilesInChunksWholeAndCutsAtNul) {
    TempDir dir;
    // Sizes on and around the 1024-byte chunk boundaries, so a page tag split across two chunks
    // must still be found.
    for (size_t size : {1023u, 1024u, 1025u, 2049u, 5000u}) {
        SCOPED_TRACE(size);
        std::string text = "<ZYNCorvantisDocument15>";
        // Padding leaves room for the 24-byte root and the 16-byte page tag, so the tag ends
        // exactly at the last byte of the file.
        text += std::string(size - text.size() - 16, ' ');
        text += "<PageDefinition/";  // the last 16 bytes
        ASSERT_EQ(text.size(), size);
        xmlBContext ctx;
        xmlBReadFile(&ctx, dir.Write("d.PLP", text).c_str());
        EXPECT_EQ(ctx.length, static_cast<int32_t>(size));
        std::vector<int32_t> offsets;
        int version = 0;
        ASSERT_TRUE(xmlBScanDocument(&ctx, &offsets, &version));
        EXPECT_EQ(offsets.size(), 1u);
        // The buffer holds one byte past the length, which must be a NUL.
        EXPECT_GE(ctx.capacity, ctx.length);
        EXPECT_EQ(ctx.data[ctx.length], '\0');
    }
    // A NUL byte cuts the rest of its 1024-byte chunk only.
    std::string text(3000, 'a');
    text[10] = '\0';
    xmlBContext ctx;
    xmlBReadFile(&ctx, dir.Write("nul.PLP", text).c_str());
    // With a NUL at byte 10 the first chunk keeps 10 bytes, the second chunk all 1024, and the
    // third 3000 - 2048 = 952, so the length is 1986.
    EXPECT_EQ(ctx.length, 10 + 1024 + (3000 - 2048));
    // A missing file and a folder leave the text empty.
    xmlBContext none;
    xmlBReadFile(&none, (dir.path() + "/missing.PLP").c_str());
    xmlBReadFile(&none, dir.path().c_str());
    EXPECT_EQ(none.length, 0);
    EXPECT_EQ(none.errorFlag, 0);
}

TEST(LayoutScan, OversizedDocumentIsRefusedBeforeReading) {
    TempDir dir;
    const std::string path = dir.path() + "/huge.PLP";
    { std::ofstream(path) << "<ZYNCorvantisDocument15>"; }
    // One byte over the limit, checked by size before any byte is read: the flag is set, the
    // message is fixed, and nothing is kept.
    fs::resize_file(path, kLayoutMaxDocumentBytes + 1);  // sparse: costs no disk space
    xmlBContext ctx;
    xmlBReadFile(&ctx, path.c_str());
    EXPECT_EQ(ctx.errorFlag, 1);
    EXPECT_STREQ(ctx.errorMessage, "Document too large");
    EXPECT_EQ(ctx.length, 0);
}

TEST(PageFactory, BuildsThePageAtItsIndexAndParsesNothingElse) {
    // Page 2 (index 1) is broken: building pages 2 and 0 out of order must
    // put page 0 at index 0 and fail page 1 alone.
    const std::string text =
        Doc({Page(Template("A4", "210.000000MM", "297.000000MM", kTools) + Text(0, "zero")),
             Page("<Template><Broken></Template>"),
             Page(Template("Letter", "8.500000IN", "11.000000IN", kTools) + Text(2, "two"))});
    CLayoutDoc doc;
    ASSERT_TRUE(doc.Init());
    // Building index 2 first succeeds on its own and leaves slots 0 and 1 empty, so pages need not
    // be built in order.
    EXPECT_EQ(Build(text, 2, &doc), 1);
    EXPECT_EQ(doc.GetPage(0), nullptr);
    EXPECT_EQ(doc.GetPage(1), nullptr);
    ASSERT_NE(doc.GetPage(2), nullptr);
    // The broken page fails alone; building it neither fills its slot nor disturbs page 2.
    EXPECT_EQ(Build(text, 1, &doc), 0);
    EXPECT_EQ(Build(text, 0, &doc), 1);
    ASSERT_NE(doc.GetPage(0), nullptr);
    double w = 0, h = 0;
    doc.GetPage(0)->GetSize(&w, &h);
    // Sizes come out in hundredths of a millimetre: 210 MM is 21000, and page 2's 8.5 IN is 8.5 ×
    // 2540 = 21590, with 11 IN giving 27940.
    EXPECT_EQ(w, 21000);
    EXPECT_EQ(h, 29700);
    doc.GetPage(2)->GetSize(&w, &h);
    EXPECT_EQ(w, 21590);
    EXPECT_EQ(h, 27940);
    // Two pages were built, but the page count is the number of definitions the scan found, broken
    // one included.
    EXPECT_EQ(doc.GetBuiltCount(), 2);
    EXPECT_EQ(doc.GetPageCount(), 3);
    // Instance 0 is the only instance on page 2, its Text(2, "two").
    auto* t = dynamic_cast<CTextInstance*>(doc.GetPage(2)->GetNthInstance(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text.Text, "two");

    // The parse of one definition ends at its own end tag.
    xmlBContext ctx;
    ctx.AppendBytes(text.data(), text.size());
    std::vector<int32_t> offsets;
    int version = 0;
    ASSERT_TRUE(xmlBScanDocument(&ctx, &offsets, &version));
    ctx.position = offsets[0];
    CPageFactory factory;
    std::unique_ptr<CPageDefinition> def(factory.Accept_PageDefinition15(&ctx));
    ASSERT_NE(def, nullptr);
    // The parse must stop before the next definition's offset; 17 is the length of
    // "</PageDefinition>", which must end just before the new position.
    EXPECT_LT(ctx.position, offsets[1]);
    EXPECT_EQ(text.substr(static_cast<size_t>(ctx.position) - 17, 17), "</PageDefinition>");
}

TEST(PageFactory, AreasTypesBoxesAndLinks) {
    const std::string image =
        "<ImageInstance><Int id=\"Area\">1</Int>"
        "<String id=\"File\">p.jpg</String></ImageInstance>";
    const std::string text = Doc({Page(Template("Letter", "8.500000IN", "11.000000IN", kTools) +
                                       Text(0, "a") + image + Text(2, "b"))});
    CLayoutDoc doc;
    // The image's File is the relative "p.jpg", which is resolved against this folder to
    // "/photos/p.jpg".
    doc.SetFolder("/photos");
    ASSERT_EQ(Build(text, 0, &doc), 1);
    const CPage* page = doc.GetPage(0);
    // Three areas, one per tool in kTools, the RL tool of the second group included.
    ASSERT_EQ(page->GetAreaCount(), 3);
    int x, y, w, h;
    page->GetArea(0)->GetBBox(&x, &y, &w, &h);
    // 1, 2, 3 and 1 inches at 2540 units per inch.
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{2540, 5080, 7620, 2540}));
    page->GetArea(1)->GetBBox(&x, &y, &w, &h);
    // 10, 20, 30 and 40 millimetres at 100 units per millimetre.
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{1000, 2000, 3000, 4000}));
    EXPECT_EQ(page->GetArea(0)->GetType(), 1);
    EXPECT_EQ(page->GetArea(1)->GetType(), 2);
    EXPECT_TRUE(page->GetTemplate()->GetAutorotate());
    auto* linked = dynamic_cast<CTextInstance*>(page->GetNthInstance(0));
    auto* unlinked = dynamic_cast<CTextInstance*>(page->GetNthInstance(2));
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(unlinked, nullptr);
    // The text in area 0 gets the image in area 1; the text in area 2, in the second group, gets
    // none.
    ASSERT_NE(page->GetLinkedImageInst(linked), nullptr);
    EXPECT_EQ(page->GetLinkedImageInst(linked)->signature.GetFile(), "/photos/p.jpg");
    EXPECT_EQ(page->GetLinkedImageInst(unlinked), nullptr);
}

TEST(PageFactory, RefusesBadDefinitions) {
    const std::string good = Template("Letter", "8.500000IN", "11.000000IN", kTools);
    auto image = [](const std::string& inner) {
        return "<ImageInstance><Int id=\"Area\">1</Int>" + inner + "</ImageInstance>";
    };
    const struct {
        const char* name;
        std::string page;
    } cases[] = {
        {"no template", "<PageDefinition><Background/></PageDefinition>"},
        {"unknown paper", Page(Template("Folio"))},
        {"size without unit", Page(Template("Letter", "8.5", "11"))},
        {"NaN size", Page(Template("Letter", "NaNIN", "11IN"))},
        {"absurd size", Page(Template("Letter", "1e300IN", "11IN"))},
        {"negative size", Page(Template("Letter", "-1e300IN", "11IN"))},
        {"no version", Page("<Template><Page><Name>Letter</Name></Page></Template>")},
        {"area missing", Page(good + Text(7, "x"))},
        {"area of another kind", Page(good + Text(1, "x"))},
        {"area filled twice", Page(good + Text(0, "x") + Text(0, "y"))},
        {"NaN zoom", Page(good + image("<Real id=\"ZoomX\">NaN</Real>"))},
        {"huge zoom", Page(good + image("<Real id=\"ZoomY\">1e300</Real>"))},
        {"huge position", Page(good + image("<Real id=\"XPosition\">-1e300</Real>"))},
        {"crop beyond the photo", Page(good + image("<Crop><Real id=\"Width\">2</Real></Crop>"))},
        {"NaN crop", Page(good + image("<Crop><Real id=\"Left\">nan</Real></Crop>"))},
        {"one pixel side unknown",
         Page(good + image("<Int id=\"PixelWidth\">-1</Int><Int id=\"PixelHeight\">9</Int>"))},
        {"area position 1e300",
         Page(Template("Letter", "8.5IN", "11IN",
                       "<Group><Tool><Name>Text</Name><Properties><String id=\"XPos\">1e300IN"
                       "</String></Properties></Tool></Group>"))},
        {"cut off mid-element", "<PageDefinition>" + good + "<Background><Bool"},
        {"unbalanced", "<PageDefinition>" + good + "</Background></PageDefinition>"},
        {"wrongly nested", "<PageDefinition>" + good + "<a><b></a></b></PageDefinition>"},
        {"declaration inside", "<PageDefinition><!DOCTYPE x>" + good + "</PageDefinition>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLayoutDoc doc;
        std::string why;
        // A good page after the bad one must not be swallowed by it.
        const std::string text = Doc({c.page, Page(good)});
        // Refusal must give 0, a non-empty reason, and an empty slot 0, whatever check refused it.
        EXPECT_EQ(Build(text, 0, &doc, &why), 0);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(doc.GetPage(0), nullptr);
    }
}

TEST(PageFactory, ReadsEachPageInTheDeclaredEncoding) {
    // "Café" in Latin-1 on page 2, and a euro sign (0x80 in Windows-1252).
    const std::string text =
        Doc({Page(Template()),
             Page(Template("Letter", "8.5IN", "11IN", kTools) + Text(0, "Caf\xE9 \x80"))},
            "ZYNCorvantisDocument15", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // Index 1 is the page with the Latin-1 text; only the declaration tells the reader how to
    // decode it.
    CLayoutDoc doc;
    ASSERT_EQ(Build(text, 1, &doc), 1);
    auto* t = dynamic_cast<CTextInstance*>(doc.GetPage(1)->GetNthInstance(0));
    ASSERT_NE(t, nullptr);
    // The UTF-8 bytes of "é" and the euro sign.
    EXPECT_EQ(t->text.Text, "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(PageFactory, VersionOneIgnoresCropOperationsAndTextInstances) {
    const std::string page =
        Page(Template("Letter", "8.5IN", "11IN", kTools) + Text(0, "x") +
             "<ImageInstance><Int id=\"Area\">1</Int><Crop><Real id=\"Left\">0.5</Real></Crop>"
             "<Operation><String id=\"Name\">Sepia</String></Operation></ImageInstance>");
    CLayoutDoc v10, v15;
    // The root without "15" sends the same page through the 1.0 parser.
    ASSERT_EQ(Build(Doc({page}, "ZYNCorvantisDocument"), 0, &v10), 1);
    ASSERT_EQ(Build(Doc({page}), 0, &v15), 1);
    // Version 1.0 keeps only the image: the text instance, the crop and the operation are all
    // dropped.
    ASSERT_EQ(v10.GetPage(0)->GetInstanceCount(), 1);
    auto* img = dynamic_cast<CImageInstance*>(v10.GetPage(0)->GetNthInstance(0));
    ASSERT_NE(img, nullptr);
    EXPECT_FALSE(img->signature.HasCrop());
    EXPECT_EQ(img->signature.GetOpCount(), 0);
    // Version 1.5 keeps both instances, so the image moves to index 1, with its crop and one
    // operation.
    ASSERT_EQ(v15.GetPage(0)->GetInstanceCount(), 2);
    img = dynamic_cast<CImageInstance*>(v15.GetPage(0)->GetNthInstance(1));
    EXPECT_TRUE(img->signature.HasCrop());
    EXPECT_EQ(img->signature.cropLeft, 0.5);
    EXPECT_EQ(img->signature.GetOpCount(), 1);
}

TEST(LayoutDoc, ExampleRoundTripsThroughSaveAndLoad) {
    CLayoutDoc doc;
    std::string error;
    ASSERT_TRUE(doc.Load(CV_TESTDATA_DIR "/layout/example.PLP", &error)) << error;
    ASSERT_EQ(doc.GetPageCount(), 1);
    const CPage* page = doc.GetPage(0);
    EXPECT_TRUE(page->useBGColor);
    EXPECT_EQ(page->bgColor, 15790320u);
    ASSERT_EQ(page->GetInstanceCount(), 3);
    auto* img = dynamic_cast<CImageInstance*>(page->GetNthInstance(0));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->signature.GetFile(), CV_TESTDATA_DIR "/layout/photos/beach.jpg");
    EXPECT_EQ(img->signature.width, 1600);
    EXPECT_TRUE(img->signature.HasRotate());
    EXPECT_EQ(img->signature.GetRotate(), 90);
    EXPECT_DOUBLE_EQ(img->signature.cropWidth, 0.8);
    auto* caption = dynamic_cast<CTextInstance*>(page->GetNthInstance(1));
    ASSERT_NE(caption, nullptr);
    // The text keeps its CRLF and its %f code as stored; codes are filled only when interpreted.
    EXPECT_EQ(caption->text.Text, "%f\r\ntaken on the beach");
    auto* title = dynamic_cast<CTextInstance*>(page->GetNthInstance(2));
    EXPECT_EQ(title->text.Stylename, "Bold");
    EXPECT_EQ(title->text.Justify, 1);
    EXPECT_EQ(title->text.TextColor, 8388608u);

    // Saved elsewhere and read back: the same document, photo path absolute
    // there (not below the new folder); saved beside the photos: relative.
    TempDir dir;
    const std::string copy = dir.path() + "/copy.PLP";
    ASSERT_TRUE(doc.Save(copy, &error)) << error;
    CLayoutDoc again;
    ASSERT_TRUE(again.Load(copy, &error)) << error;
    // A copy saved elsewhere and loaded again writes the same text as the original.
    EXPECT_EQ(again.WriteText(), doc.WriteText());
    // Given a folder, WriteText makes photo paths relative to it when they lie below it.
    const std::string text = doc.WriteText(CV_TESTDATA_DIR "/layout");
    EXPECT_NE(text.find("<String id=\"File\">photos/beach.jpg</String>"), std::string::npos);
    // rfind at position 0 tests a prefix: writing always starts with the UTF-8 declaration and the
    // version 1.5 root.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZYNCorvantisDocument15>", 0),
              0u);
    EXPECT_EQ(fs::directory_iterator(dir.path()) != fs::directory_iterator(), true);
    // Exactly one entry after Save: the copy itself, with no temporary left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(LayoutDoc, LoadReportsWhyADocumentIsRefused) {
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no root", "<?xml version=\"1.0\"?><Template/>"},
        {"no pages", Doc({})},
        {"a bad page", Doc({Page(Template()), Page(Template("Folio"))})},
    };
    // In every case Load must fail, say why, and leave no built pages, even when an earlier page
    // was good, as in "a bad page".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLayoutDoc doc;
        std::string error;
        EXPECT_FALSE(doc.Load(dir.Write("d.PLP", c.text), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(doc.GetBuiltCount(), 0);
    }
}

TEST(TextInterpreter, FillsCodesThatNeedNoPhoto) {
    CImageInstance image(0);
    image.signature.file = "/photos/Beach.Day.jpg";
    const struct {
        const char* text;
        bool linked;
        const char* want;
    } cases[] = {
        {"Page %p of %n", false, "Page 3 of 7"},      {"%p/%n", true, "%p/%n"},
        {"%f|%e", true, "Beach.Day|Beach.Day.jpg"},   {"%f|%e", false, "|"},
        {"100%% %x %d %q%", false, "100% %x %d %q%"}, {"%f%e", true, "Beach.DayBeach.Day.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        // Page 3 of 7; the image is passed only when the case is linked.
        CTextInterpreter::InterpretSpecials(c.linked ? &image : nullptr, c.text, &out, 3, 7);
        // With an image, %p and %n stay as written; without one they take the page numbers. %f is
        // the file name without its last extension and %e the whole name, both empty without an
        // image. %% gives %, while unknown codes and a trailing % are kept.
        EXPECT_EQ(out, c.want);
    }
}

TEST(LayoutDoc, WritingKeepsTextBesideChildElements) {
    // A reader takes the text between an element's children; a copy that
    // dropped it would write a page that no longer builds.
    const std::string page = Page(
        "<Template><Version>1.5</Version><Page><Name>A4</Name><Properties>"
        "<String id=\"Width\">210MM<Name>x</Name></String>"
        "<String id=\"Height\">297MM</String></Properties></Page></Template>");
    CLayoutDoc doc;
    ASSERT_EQ(Build(Doc({page}), 0, &doc), 1);
    // The page's Width string carries both text and a child element, and both must reach the
    // written text for it to build again.
    const std::string text = doc.WriteText();
    CLayoutDoc again;
    EXPECT_EQ(Build(text, 0, &again), 1) << text;
}
