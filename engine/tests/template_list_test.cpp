/*
 * Tests the template library: how paper names in page styles map to paper codes and display names,
 * how a template's title comes from its file name, and how CTemplateList collects templates from
 * files. Each list test writes files into a temporary folder, adds them one by one and checks
 * which are kept. It then checks what each kept template reports about paper, size, orientation
 * and text and image areas.
 */
#include "engine/template_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct PaperCase {
    const char* pageName;  // as a page style writes it
    int code;
    const char* name;  // as the library shows it
};

// Every paper name the page styles write, and a few that fit no code.
const PaperCase kPapers[] = {
    {"Letter", 0, "Letter"},
    {"Legal", 1, "Legal"},
    {"4X6", 2, "4x6"},
    {"5X7", 3, "5x7"},
    {"8X10", 4, "8x10"},
    {"A3", 5, "A3"},
    {"A4", 6, "A4"},
    {"A6", 7, "A6"},
    {"Hagaki", 8, "Hagaki"},
    {"NoteCard", 9, "Note Card"},
    {"Tabloid", 10, "Tabloid"},
    {"89 X 127mm", 11, "89 x 127mm"},
    {"114 X 175mm", 12, "114 x 175mm"},
    {"127 X 178mm", 13, "127 x 178mm"},
    {" l E t T e R ", 0, "Letter"},
    {"A5", CPageTemplate::kUnknownPaper, ""},
    {"", CPageTemplate::kUnknownPaper, ""},
    {"4X6X", CPageTemplate::kUnknownPaper, ""},
};

TEST(PageTemplatePaper, CodesAndNames) {
    for (const PaperCase& c : kPapers) {
        SCOPED_TRACE(c.pageName);
        EXPECT_EQ(CPageTemplate::PaperCodeOf(c.pageName), c.code);
        EXPECT_STREQ(CPageTemplate::PaperNameOf(c.code), c.name);
    }
    // Codes run from 0 to 13, so 14 and any negative code have no name.
    EXPECT_STREQ(CPageTemplate::PaperNameOf(14), "");
    EXPECT_STREQ(CPageTemplate::PaperNameOf(-7), "");
}

TEST(PageTemplateTitle, FileNameWithoutItsLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/lib/Letter/Two photos.xml", "Two photos"},
        {"/lib/a.b.XML", "a.b"},
        {"/lib/.hidden", ".hidden"},
        {"/lib/noext", "noext"},
        {"/lib.d/noext", "noext"},
        {"plain.xml", "plain"},
        {"/lib/line\nbreak.xml", "line\nbreak"},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(CPageTemplate::TitleOf(path), title) << path;
        EXPECT_EQ(CPageTemplate(path).GetTitle(), title);
        EXPECT_EQ(CPageTemplate(path).GetTemplateFile(), path);
    }
}

class TemplateListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "cv-tlist-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Builds the smallest file that reads as a template: a paper name, width, height and
    // orientation, plus the given groups as its tool list.
    static std::string Template(const std::string& paper, const std::string& tools) {
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Template><Version>1.5</Version>"
               "<Page><Name>" +
               paper +
               "</Name><Properties><String id=\"Width\">5.500000IN</String>"
               "<String id=\"Height\">8.500000IN</String>"
               "<String id=\"Orientation\">Landscape</String></Properties></Page>"
               "<ToolList>" +
               tools + "</ToolList></Template>";
    }

    std::string dir_;
};

TEST_F(TemplateListTest, AddOneTemplateGivesTheNewSizeOnlyForTemplates) {
    const std::string note =
        Write("Note & card.xml",
              Template("NoteCard",
                       "<Group><Tool><Name>Image</Name></Tool><Tool><Name>Text</Name></Tool>"
                       "</Group><Group><Tool><Name>Text</Name></Tool></Group>"
                       "<Group><Tool><Name>Clock</Name></Tool></Group>"));
    const std::string odd = Write("odd.xml", Template("Postcard", ""));
    const std::string notTemplate = Write("other.xml", "<Catalogue><Page><Name>A4</Name></Page>");
    const std::string junk = Write("junk.xml", std::string(4096, '\x01'));
    const std::string noName = Write("noname.xml", "<Template><Page/></Template>");

    // AddOneTemplate returns the count after the attempt. Files that are not templates, cannot be
    // parsed or cannot be opened leave it at one.
    CTemplateList list;
    EXPECT_EQ(list.AddOneTemplate(note), 1);
    EXPECT_EQ(list.AddOneTemplate(notTemplate), 1);
    EXPECT_EQ(list.AddOneTemplate(junk), 1);
    EXPECT_EQ(list.AddOneTemplate(noName), 1);
    EXPECT_EQ(list.AddOneTemplate(dir_ + "/missing.xml"), 1);
    EXPECT_EQ(list.AddOneTemplate(dir_), 1);  // a folder
    // A template of a paper without a code is still a template.
    EXPECT_EQ(list.AddOneTemplate(odd), 2);

    CPageTemplate* t = list.GetNthTemplate(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPaperCode(), 9);
    EXPECT_EQ(t->GetName(), "Note Card");
    EXPECT_EQ(t->GetTitle(), "Note & card");
    EXPECT_EQ(t->GetTemplateFile(), note);
    EXPECT_EQ(t->GetOrientation(), "Landscape");
    EXPECT_EQ(t->GetWidthText(), "5.500000IN");
    EXPECT_EQ(t->GetHeightText(), "8.500000IN");
    // Areas are counted over all groups: one Image and two Text tools. The Clock tool counts as
    // neither.
    EXPECT_EQ(t->GetImageAreaCount(), 1);
    EXPECT_EQ(t->GetTextAreaCount(), 2);
    // An unknown paper gives an empty display name, but the page name is still kept as written.
    EXPECT_EQ(list.GetNthTemplate(1)->GetName(), "");
    EXPECT_EQ(list.GetNthTemplate(1)->GetPageName(), "Postcard");
    EXPECT_EQ(list.GetNthTemplate(2), nullptr);
    EXPECT_EQ(list.GetNthTemplate(-1), nullptr);

    list.PurgeTemplateList();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetNthTemplate(0), nullptr);
    // AddTemplateFile keeps even an unreadable file, marked unread, with its title taken from the
    // file name.
    EXPECT_EQ(list.AddTemplateFile(junk), 1);
    EXPECT_FALSE(list.GetNthTemplate(0)->IsRead());
    EXPECT_EQ(list.GetNthTemplate(0)->GetTitle(), "junk");
}

TEST_F(TemplateListTest, LoadSaysWhyAFileIsRefused) {
    CPageTemplate t;
    std::string why;
    // A failed load still sets the title from the path, and the reason tells a non-template apart
    // from a parse failure.
    EXPECT_FALSE(t.Load(Write("c.xml", "<Catalogue/>"), &why));
    EXPECT_NE(why.find("not a template"), std::string::npos) << why;
    EXPECT_EQ(t.GetTitle(), "c");
    EXPECT_FALSE(t.IsRead());
    why.clear();
    EXPECT_FALSE(t.Load(Write("j.xml", "not xml at all"), &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
