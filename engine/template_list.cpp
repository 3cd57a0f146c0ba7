/*
 * Reads what a template library shows of a template file without building any page. Paper names
 * are matched loosely through PaperKey against a fixed table whose index is the paper code, and
 * titles come from file names. Load parses the file with CTemplateFactory::LoadXML and passes the
 * tree to LoadFromTree, which resets the object, reads the Page's name and properties and counts
 * image and text tools. CTemplateList owns its templates through unique_ptr and keeps them in the
 * order they were added.
 */
#include "engine/template_list.h"

#include <cstring>

#include "engine/template_factory.h"
#include "engine/xml_tree.h"
#include "platform/ascii.h"

namespace {

// The index of each name is its paper code, so the order must not change; the array is sized by
// kPaperCodeCount.
constexpr const char* kPaperNames[CPageTemplate::kPaperCodeCount] = {
    "Letter", "Legal",  "4x6",       "5x7",     "8x10",       "A3",          "A4",
    "A6",     "Hagaki", "Note Card", "Tabloid", "89 x 127mm", "114 x 175mm", "127 x 178mm"};

// Lower-case ASCII letters, spaces dropped.
std::string PaperKey(const std::string& name) {
    // For example, "Note Card" gives "notecard" and "89 x 127mm" gives "89x127mm"; only spaces are
    // dropped, not other white space.
    std::string key;
    key.reserve(name.size());
    for (char c : name) {
        if (c != ' ')
            key += platform::ascii::ToLower(c);
    }
    return key;
}

// The content of the typed property element (`String id="…"`) of
// `properties` whose identifier is `id`; empty when there is none.
std::string Property(const CXMLTreeNode* properties, const char* element, const char* id) {
    // The attribute text is compared whole, so it matches only when it reads exactly id="…" with
    // double quotes; a second attribute or single quotes miss.
    const std::string attributes = std::string("id=\"") + id + "\"";
    for (const CXMLTreeNode* n = properties ? properties->GetFirstChild() : nullptr; n;
         n = n->GetNextSibling()) {
        if (XMLNodeName(n) == element && XMLNodeAttributes(n) == attributes)
            return XMLNodeContent(n);
    }
    return {};
}

}  // namespace

// Any code outside the table, kUnknownPaper included, gives the empty name.
const char* CPageTemplate::PaperNameOf(int code) {
    return code >= 0 && code < kPaperCodeCount ? kPaperNames[code] : "";
}

int CPageTemplate::PaperCodeOf(const std::string& pageName) {
    const std::string key = PaperKey(pageName);
    // An empty or all-space name matches nothing.
    if (key.empty())
        return kUnknownPaper;
    for (int code = 0; code < kPaperCodeCount; ++code) {
        if (PaperKey(kPaperNames[code]) == key)
            return code;
    }
    return kUnknownPaper;
}

// Only '/' separates folders. "dir/cards.v2.xml" gives "cards.v2", ".hidden" stays ".hidden", and
// "dir/" gives an empty title.
std::string CPageTemplate::TitleOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

CPageTemplate::CPageTemplate(const std::string& path) : file_(path), title_(TitleOf(path)) {}

BOOL CPageTemplate::Load(const std::string& path, std::string* error) {
    CXMLTree tree;
    std::string reason;
    // On failure the object becomes a path-only template: file and title set, paper unknown, not
    // read.
    if (!CTemplateFactory::LoadXML(path.c_str(), &tree, &reason) || !tree.GetRoot()) {
        *this = CPageTemplate(path);
        if (error)
            *error = reason.empty() ? "the file could not be read as XML" : reason;
        return FALSE;
    }
    return LoadFromTree(path, tree.GetRoot(), error);
}

BOOL CPageTemplate::LoadFromTree(const std::string& path, const CXMLTreeNode* root,
                                 std::string* error) {
    *this = CPageTemplate(path);
    auto refuse = [error](const char* why) {
        if (error)
            *error = why;
        return FALSE;
    };
    if (!root || XMLNodeName(root) != "Template")
        return refuse("the file is not a template (its root element is not Template)");
    const CXMLTreeNode* page = root->FindName("Page");
    const CXMLTreeNode* name = page ? page->FindName("Name") : nullptr;
    if (!name)
        return refuse("the template names no paper (no Page and Name elements)");
    pageName_ = XMLNodeContent(name);
    paperCode_ = PaperCodeOf(pageName_);
    const CXMLTreeNode* properties = page->FindName("Properties");
    orientation_ = Property(properties, "String", "Orientation");
    width_ = Property(properties, "String", "Width");
    height_ = Property(properties, "String", "Height");
    if (const CXMLTreeNode* tools = root->FindName("ToolList")) {
        for (const CXMLTreeNode* group = tools->GetFirstChild(); group;
             group = group->GetNextSibling()) {
            if (XMLNodeName(group) != "Group")
                continue;
            for (const CXMLTreeNode* tool = group->GetFirstChild(); tool;
                 tool = tool->GetNextSibling()) {
                // Tools are counted by their Name content; kinds other than Image and Text are not
                // counted.
                std::string kind = XMLNodeContent(tool->FindName("Name"));
                if (kind == "Image")
                    ++imageAreas_;
                else if (kind == "Text")
                    ++textAreas_;
            }
        }
    }
    read_ = true;
    return TRUE;
}

int CTemplateList::AddOneTemplate(const std::string& path) {
    auto t = std::make_unique<CPageTemplate>();
    // A file that fails to load is dropped with `t`, so the count is unchanged.
    if (t->Load(path))
        templates_.push_back(std::move(t));
    return GetCount();
}

int CTemplateList::AddTemplateFile(const std::string& path) {
    // The template is not read, so IsRead stays false and its paper unknown.
    templates_.push_back(std::make_unique<CPageTemplate>(path));
    return GetCount();
}

CPageTemplate* CTemplateList::GetNthTemplate(int n) const {
    if (n < 0 || n >= GetCount())
        return nullptr;
    return templates_[static_cast<std::size_t>(n)].get();
}
