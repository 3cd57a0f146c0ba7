// plp-compose: fills a template's image areas with photos and writes a layout
// document. The template is opened as the Designer opens it: the page styles
// and area tools are loaded, and the first page style that accepts the
// template builds it; the document embeds that page's template as the page
// style writes it.
//
//   plp-compose TEMPLATE.xml PHOTO... [--fit] [--text AREA=TEXT] -o DOC.PLP
//
// Image areas are filled in ring order (the order of the template's tool
// list); a new page starts while photos remain. Text areas keep the
// template's text content (format characters included); --text AREA=TEXT
// sets the text of the AREA-th text area (1-based, same order) on every page.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/layout_document.h"
#include "engine/layout_xml.h"
#include "engine/page_factory.h"
#include "engine/template_factory.h"
#include "engine/xml_tree.h"
#include "framework/plugin_managers.h"
#include "framework/template_page.h"
#include "platform/headless_host.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace {

// Printed after the problem line by Usage on stderr, and alone on stdout for -h or --help.
const char kUsageText[] =
    "usage: plp-compose TEMPLATE.xml PHOTO... [--fit] [--text AREA=TEXT] -o DOC.PLP\n"
    "  --fit             fit each photo inside its area (default: fill the area)\n"
    "  --text AREA=TEXT  text of the AREA-th text area (1-based); \\n starts a new line\n";

// Argument errors exit with 1. Fail below exits with 2 for everything found after the arguments
// parse: missing files, a template no page style takes, a text area number too high, and load or
// save errors.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "plp-compose: %s\n%s", problem.c_str(), kUsageText);
    return 1;
}

int Fail(const std::string& problem) {
    std::fprintf(stderr, "plp-compose: %s\n", problem.c_str());
    return 2;
}

// These three are the callbacks handed to CreatePageForTemplate. PendingNone stores 0 through a
// non-null pointer and returns -1. Unchanged does nothing. NoMargins answers TRUE for every page.
int PendingNone(int* out) {
    if (out != nullptr)
        *out = 0;
    return -1;
}
void Unchanged() {}
BOOL NoMargins(CTemplatePage*) {
    return TRUE;
}

// tool points into templ, so it is only valid while templ lives, which is the rest of main.
struct AreaRef {
    int index;  // position in the ToolList
    const CXMLTreeNode* tool;
};

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string templatePath, out;
    std::vector<std::string> photos;
    bool fit = false;
    std::map<int, std::string> texts;
    // Options and files may come in any order. The first non-option is the template and every
    // later one is a photo. A repeated -o keeps the last name. A repeated --text for the same AREA
    // keeps the last text, because the map entry is overwritten.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--fit") {
            fit = true;
        } else if (a == "--text") {
            if (i + 1 >= argc)
                return Usage("--text needs AREA=TEXT");
            const std::string v = argv[++i];
            const size_t eq = v.find('=');
            int area = 0;
            // atoi alone would read "2x" as 2, so the digits-only test rejects it. "0" fails the
            // test for less than 1, and "=x" fails the eq == 0 test. For example, "3=Hi" sets area
            // 3 to "Hi", and "3=" sets it to an empty text.
            if (eq == std::string::npos || eq == 0 ||
                (area = std::atoi(v.substr(0, eq).c_str())) < 1 ||
                v.substr(0, eq).find_first_not_of("0123456789") != std::string::npos)
                return Usage("--text needs AREA=TEXT with AREA a text area number from 1 on");
            texts[area] = Unescape(v.substr(eq + 1));
        } else if (a == "-o") {
            if (i + 1 >= argc)
                return Usage("-o needs a file name");
            out = argv[++i];
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsageText, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (templatePath.empty()) {
            templatePath = a;
        } else {
            photos.push_back(a);
        }
    }
    if (templatePath.empty())
        return Usage("no template given");
    if (out.empty())
        return Usage("no output given (-o DOC.PLP)");
    // Both checks run before any template or page-style loading, so a mistyped path fails fast
    // with exit 2.
    if (!fs::is_regular_file(templatePath))
        return Fail("template not found: " + templatePath);
    for (const std::string& p : photos) {
        if (!fs::is_regular_file(p))
            return Fail("photo not found: " + p);
    }

    // The template as the Designer opens it.
    CXMLTree file;
    std::string error;
    if (!CTemplateFactory::LoadXML(templatePath.c_str(), &file, &error))
        return Fail("cannot read the template " + templatePath + ": " + error);
    // The page is built inside a 2000 by 2000 child window of a headless host. The host is the
    // default only while the page exists: every way out of the block below clears it before
    // returning, because host is a local of main.
    platform::HeadlessHost host(2000, 2000);
    platform::SetDefaultHost(&host);
    platform::Window view;
    view.Create("view", platform::WS_CHILD | platform::WS_VISIBLE, platform::Rect(0, 0, 2000, 2000),
                host.root());
    CXMLTree templ;
    {
        // The manager lives only in this block. Page styles, tools and the page are gone before
        // the document is built, and only the XML that the page wrote survives in templ.
        CPageStyleManager manager;
        if (!manager.LoadPageStyles()) {
            platform::SetDefaultHost(nullptr);
            return Fail("no page styles are installed");
        }
        manager.toolManager.LoadTools();
        CTemplatePage* page = manager.CreatePageForTemplate(file.GetRoot(), &PendingNone,
                                                            &Unchanged, &NoMargins, &view);
        if (page == nullptr) {
            platform::SetDefaultHost(nullptr);
            return Fail("no page style accepts the template " + templatePath);
        }
        // The document embeds what the page style writes back, not the file as read. The page is
        // destroyed through the manager that created it.
        templ.SetRoot(page->WriteXML());
        manager.DestroyPageObject(page);
    }
    platform::SetDefaultHost(nullptr);
    if (templ.GetRoot() == nullptr)
        return Fail("the template cannot be written back: " + templatePath);

    // The areas in ring order.
    std::vector<AreaRef> imageAreas, textAreas;
    // position counts every Tool of every Group in document order, including tools that are
    // neither Image nor Text. It therefore matches the area numbering. For example, Group{Image,
    // Shape} followed by Group{Text, Image} gives image areas 0 and 3 and text area 2.
    int position = 0;
    if (const CXMLTreeNode* list = templ.GetRoot()->FindName("ToolList")) {
        for (const CXMLTreeNode* g = list->GetFirstChild(); g; g = g->GetNextSibling()) {
            if (XMLNodeName(g) != "Group")
                continue;
            for (const CXMLTreeNode* t = g->GetFirstChild(); t; t = t->GetNextSibling()) {
                if (XMLNodeName(t) != "Tool")
                    continue;
                const std::string name = XMLNodeContent(t->FindName("Name"));
                if (name == "Image")
                    imageAreas.push_back({position, t});
                else if (name == "Text")
                    textAreas.push_back({position, t});
                ++position;
            }
        }
    }
    // texts is ordered by area number, so the lowest out-of-range number is the one reported.
    for (const auto& [area, text] : texts) {
        if (area > static_cast<int>(textAreas.size()))
            return Fail("--text " + std::to_string(area) + ": the template has " +
                        std::to_string(textAreas.size()) + " text area(s)");
    }
    // With no photos at all, the template still becomes one page.
    if (!photos.empty() && imageAreas.empty())
        return Fail("the template has no image areas for the photos");
    // perPage is 1 only when there are no image areas, and then photos is empty. The value just
    // keeps the division defined. For example, 7 photos and 3 areas give (7 + 2) / 3 = 3 pages,
    // and the last page fills one area.
    const size_t perPage = imageAreas.empty() ? 1 : imageAreas.size();
    const size_t pageCount = photos.empty() ? 1 : (photos.size() + perPage - 1) / perPage;

    CLayoutDoc doc;
    doc.Init();
    CPageFactory factory;
    size_t next = 0;
    for (size_t p = 0; p < pageCount; ++p) {
        // Each page gets its own PageDefinition: a full copy of the template root, followed by
        // that page's instances.
        CXMLTreeNode* def = NewNode("PageDefinition", "", nullptr, nullptr);
        if (def == nullptr || !def->AddChild(layoutxml::CopyNode(templ.GetRoot())))
            return Fail("out of memory");
        // next runs across pages. On the last page the loop stops once the photos run out, and the
        // remaining areas get no ImageInstance.
        for (const AreaRef& area : imageAreas) {
            if (next >= photos.size())
                break;
            std::error_code ec;
            // The path is made absolute and normalised, so the document does not depend on the
            // current folder. The error_code form does not throw. The path is then escaped for XML
            // content.
            const std::string abs = fs::absolute(photos[next++], ec).lexically_normal().string();
            CXMLTreeNode* inst = NewNode("ImageInstance", "", nullptr, def);
            NewIntNode("Area", area.index, inst);
            NewStringNode("File", layoutxml::EscapeContent(abs).c_str(), inst);
            NewBoolNode("Fit", fit, inst);
        }
        // A text area gets a TextInstance only if its tool has Content, which is copied, or if
        // --text names it. Areas with neither are left out.
        for (size_t t = 0; t < textAreas.size(); ++t) {
            const CXMLTreeNode* content = textAreas[t].tool->FindName("Content");
            if (content == nullptr && texts.count(static_cast<int>(t) + 1) == 0)
                continue;
            CXMLTreeNode* inst = NewNode("TextInstance", "", nullptr, def);
            NewIntNode("Area", textAreas[t].index, inst);
            if (content != nullptr)
                inst->AddChild(layoutxml::CopyNode(content));
        }
        // FillOnePage builds the page into doc. The loop then reads it back with GetPage(p), which
        // relies on page p being added at index p.
        CPageDefinition definition(def, 1);
        definition.SetIndex(static_cast<int>(p));
        if (!factory.FillOnePage(&doc, &definition))
            return Fail("the template cannot be used in a layout document: " + factory.LastError());
        CPage* page = doc.GetPage(static_cast<int>(p));
        // --text is applied after the page is built. Each text instance is matched to its text
        // area through the area index, and its text replaces the template content. UseTextData is
        // set, and an empty face name gets a fixed default.
        for (int i = 0; i < page->GetInstanceCount(); ++i) {
            auto* text = dynamic_cast<CTextInstance*>(page->GetNthInstance(i));
            if (text == nullptr)
                continue;
            for (size_t t = 0; t < textAreas.size(); ++t) {
                const auto it = texts.find(static_cast<int>(t) + 1);
                if (textAreas[t].index != text->GetAreaIndex() || it == texts.end())
                    continue;
                text->text.Text = it->second;
                text->text.UseTextData = 1;
                if (text->text.Facename.empty())
                    text->text.Facename = "Arial";
            }
        }
    }
    // The summary line uses the singular only for exactly 1 page or photo.
    if (!doc.Save(out, &error))
        return Fail("cannot write " + out + ": " + error);
    std::printf("%s: %zu page%s, %zu photo%s\n", out.c_str(), pageCount, pageCount == 1 ? "" : "s",
                photos.size(), photos.size() == 1 ? "" : "s");
    return 0;
}
