// The template XML of a page: writing the whole template tree and
// recognising and loading a template of this page style's paper.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "framework/number_text.h"
#include "framework/plugin_managers.h"
#include "framework/template_tool.h"
#include "pagestyle/style_page.h"
#include "pagestyle/style_strings.h"

namespace {

// CreateFromXML accepts a template only when its Version text equals this string exactly, and
// WriteXML writes the same string.
constexpr const char* kTemplateVersion = "1.5";

// Deletes a partly made tree when it goes out of scope unless released.
class TreeGuard {
  public:
    explicit TreeGuard(CXMLTreeNode* root) : root_(root) {}
    // WriteXML returns nullptr from any step that fails, and the guard deletes the root on each of
    // those returns. Release is called only once the tree is complete, so the caller then gets the
    // tree and the guard deletes nothing.
    ~TreeGuard() { delete root_; }
    CXMLTreeNode* Release() {
        CXMLTreeNode* r = root_;
        root_ = nullptr;
        return r;
    }

  private:
    CXMLTreeNode* root_;
};

// The attribute text has to match byte for byte, so a String node whose attributes differ in
// spacing or order from id="Width" does not count as the width and is skipped.
bool IsTyped(const CXMLTreeNode* node, const char* type, const char* attributes) {
    return XMLNodeName(node) == type && XMLNodeAttributes(node) == attributes;
}

}  // namespace

// ---- writing ---------------------------------------------------------------------------

CXMLTreeNode* CStylePage::WriteXML() {
    // The layout is Template with Version, Page (holding Name, Properties and Content) and
    // ToolList. CreateFromXML looks these nodes up by the same names.
    CXMLTreeNode* root = NewNode("Template", nullptr, nullptr, nullptr);
    if (root == nullptr)
        return nullptr;
    TreeGuard guard(root);

    if (NewNode("Version", nullptr, kTemplateVersion, root) == nullptr)
        return nullptr;
    CXMLTreeNode* page = NewNode("Page", nullptr, nullptr, root);
    if (page == nullptr)
        return nullptr;
    char name[1024] = {};
    // CreateFromXML compares the template's Name with this same paper name, so a written template
    // is accepted only by a page of the same paper.
    GetPaperName(name, sizeof name);
    if (NewNode("Name", nullptr, name, page) == nullptr)
        return nullptr;
    CXMLTreeNode* properties = NewNode("Properties", nullptr, nullptr, page);
    if (properties == nullptr)
        return nullptr;

    // The author is never written, and writing forgets it.
    author.clear();
    // The reader compares Orientation with the portrait and landscape strings. Any other text
    // leaves the page's orientation as it was.
    char orientationText[256] = {};
    GetPropertyText(1, orientationText, sizeof orientationText);
    // Both lengths are formatted in the paper's own unit. The reader refuses a template whose unit
    // suffix differs from paper.unit, so the unit must not change here.
    if (NewStringNode("Author", "", properties) == nullptr ||
        NewStringNode("Width", FormatLength(paper.width, paper.unit).c_str(), properties) ==
            nullptr ||
        NewStringNode("Height", FormatLength(paper.height, paper.unit).c_str(), properties) ==
            nullptr ||
        NewStringNode("Orientation", orientationText, properties) == nullptr ||
        NewBoolNode("AutoRotate", autoRotate != 0 ? TRUE : FALSE, properties) == nullptr ||
        NewBoolNode("AutoFill", autoFill != 0 ? TRUE : FALSE, properties) == nullptr ||
        NewBoolNode("UseBGColor", useBGColor != 0 ? TRUE : FALSE, properties) == nullptr ||
        NewIntNode("Color", static_cast<int>(color), properties) == nullptr) {
        return nullptr;
    }
    if (NewNode("Content", nullptr, nullptr, page) == nullptr)
        return nullptr;

    CXMLTreeNode* toolList = NewNode("ToolList", nullptr, nullptr, root);
    if (toolList == nullptr)
        return nullptr;
    // One Group per link ring, in the z-order of each ring's topmost member;
    // the ring is written from that member along the next links.
    std::unordered_set<CTemplateTool*> written;
    // The written set makes a tool that was already reached through an earlier ring's links start
    // no second Group.
    for (int i = 0; i < toolCount; ++i) {
        CTemplateTool* first = tools[i];
        if (first == nullptr || written.count(first) != 0)
            continue;
        CXMLTreeNode* group = NewNode("Group", nullptr, nullptr, toolList);
        if (group == nullptr)
            return nullptr;
        if (!WriteRing(first, false, written, group))
            return nullptr;
    }
    return guard.Release();
}

bool CStylePage::WriteRing(CTemplateTool* first, bool selectedOnly,
                           std::unordered_set<CTemplateTool*>& written, CXMLTreeNode* group) {
    CTemplateTool* member = first;
    // The walk is capped at toolCount steps and also stops on a null next link or on its return to
    // first.
    for (int steps = 0; member != nullptr && steps < toolCount; ++steps) {
        const bool wanted = !selectedOnly || (member->flags & TOOL_SELECTED);
        // A tool that GetToolIndex does not find on this page is not written, but the walk still
        // follows its next link.
        if (wanted && written.count(member) == 0 && GetToolIndex(member) >= 0) {
            written.insert(member);
            CXMLTreeNode* subtree = member->WriteXML();
            if (subtree == nullptr)
                return false;
            // A subtree that could not be added is deleted here. On success it is left to the
            // tree, which the guard deletes if a later step fails.
            if (!group->AddChild(subtree)) {
                delete subtree;
                return false;
            }
        }
        member = member->GetNextLinked();
        if (member == first)
            break;
    }
    return true;
}

// ---- reading ---------------------------------------------------------------------------

namespace {

// What a template says about the page, read before anything is changed.
struct TemplateProperties {
    // Every field starts from the page's current value, so a property node that is missing or
    // unreadable keeps the page as it is.
    std::string author;
    int autoRotate;
    int autoFill;
    int orientation;
    int useBGColor;
    COLORREF color;
};

// Text that ParseBool does not recognise (-1) leaves the field unchanged.
void ReadFlag(const CXMLTreeNode* node, int* field) {
    const int value = stylepage::ParseBool(XMLNodeContent(node).c_str());
    if (value >= 0)
        *field = value;
}

}  // namespace

BOOL CStylePage::CreateFromXML(CXMLTreeNode* root, PendingToolFn pendingTool, ChangedFn changed,
                               MarginsFn margins, platform::Window* parent) {
    // Every callback and the parent window are needed by CreatePage, so a missing one refuses the
    // template before anything is read.
    if (root == nullptr || pendingTool == nullptr || changed == nullptr || margins == nullptr ||
        parent == nullptr) {
        return FALSE;
    }
    if (XMLNodeName(root) != "Template")
        return FALSE;
    CXMLTreeNode* version = root->FindName("Version");
    if (version == nullptr || XMLNodeContent(version) != kTemplateVersion)
        return FALSE;
    CXMLTreeNode* pageNode = root->FindName("Page");
    if (pageNode == nullptr)
        return FALSE;
    char paperName[1024] = {};
    GetPaperName(paperName, sizeof paperName);
    CXMLTreeNode* nameNode = pageNode->FindName("Name");
    if (nameNode == nullptr || XMLNodeContent(nameNode) != paperName)
        return FALSE;
    CXMLTreeNode* properties = pageNode->FindName("Properties");
    if (properties == nullptr)
        return FALSE;

    // All properties are read into this copy first. The page is changed only after the paper
    // checks below have passed.
    TemplateProperties read{author, autoRotate, autoFill, orientation, useBGColor, color};
    for (CXMLTreeNode* child = properties->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        if (IsTyped(child, "String", "id=\"Orientation\"")) {
            const std::string text = XMLNodeContent(child);
            if (text == StyleString(IDS_PORTRAIT)) {
                read.orientation = ORIENTATION_PORTRAIT;
            } else if (text == StyleString(IDS_LANDSCAPE)) {
                read.orientation = ORIENTATION_LANDSCAPE;
            }
        } else if (IsTyped(child, "String", "id=\"Author\"")) {
            read.author = XMLNodeContent(child);
        } else if (IsTyped(child, "Bool", "id=\"AutoFill\"")) {
            ReadFlag(child, &read.autoFill);
        } else if (IsTyped(child, "Bool", "id=\"AutoRotate\"")) {
            ReadFlag(child, &read.autoRotate);
        } else if (IsTyped(child, "Bool", "id=\"UseBGColor\"")) {
            ReadFlag(child, &read.useBGColor);
        } else if (IsTyped(child, "Int", "id=\"Color\"")) {
            // The colour is parsed in base 10. Text with no leading digits gives 0.
            read.color =
                static_cast<COLORREF>(std::strtoll(XMLNodeContent(child).c_str(), nullptr, 10));
        }
    }

    // The paper must be this page style's, in its own unit. The paper holds
    // the portrait dimensions until the window is made.
    bool sawWidth = false;
    bool sawHeight = false;
    const double ownWidth = paper.GetWidth();
    const double ownHeight = paper.GetHeight();
    // A template with no readable orientation counts as portrait.
    const bool portrait = read.orientation != ORIENTATION_LANDSCAPE;
    for (CXMLTreeNode* child = properties->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        const bool isWidth = IsTyped(child, "String", "id=\"Width\"");
        const bool isHeight = !isWidth && IsTyped(child, "String", "id=\"Height\"");
        if (!isWidth && !isHeight)
            continue;
        double value = 0;
        int unit = UNIT_REAL;
        // A length without a unit suffix says nothing about the paper.
        if (!stylepage::ParseMeasurement(XMLNodeContent(child).c_str(), &value, &unit))
            return FALSE;
        if (unit != paper.unit)
            return FALSE;
        // The expected value swaps with the orientation. For own dimensions 210 × 297 in MM, a
        // landscape template must say Width 297MM and Height 210MM, and a portrait one Width 210MM
        // and Height 297MM.
        const double expected = (isWidth == portrait) ? ownWidth : ownHeight;
        // The comparison is exact, so 210.0 matches but 210.001 refuses the whole template.
        if (value != expected)
            return FALSE;
        (isWidth ? sawWidth : sawHeight) = true;
    }
    // A template that lacks either length is refused.
    if (!sawWidth || !sawHeight)
        return FALSE;

    author = read.author;
    autoRotate = read.autoRotate;
    autoFill = read.autoFill;
    orientation = read.orientation;
    useBGColor = read.useBGColor;
    color = read.color;
    // If CreatePage fails, the properties copied above stay on the page even though FALSE is
    // returned.
    if (!CreatePage(pendingTool, changed, margins, parent))
        return FALSE;

    // ToolList is optional. Areas are loaded with placeWindows false.
    if (CXMLTreeNode* toolList = root->FindName("ToolList"))
        LoadToolList(toolList, false);
    Checkpoint();
    return TRUE;
}

void CStylePage::LoadToolList(CXMLTreeNode* toolList, bool placeWindows) {
    // Without a host there is no tool manager, so no area is loaded.
    if (toolList == nullptr || host == nullptr)
        return;
    CToolManager& manager = host->toolManager;
    // One load: the array grows once, the windows are restacked once.
    int expected = 0;
    for (CXMLTreeNode* group = toolList->GetFirstChild(); group != nullptr;
         group = group->GetNextSibling()) {
        expected += group->GetNumChildren();
    }
    BeginToolLoad(expected);
    for (CXMLTreeNode* group = toolList->GetFirstChild(); group != nullptr;
         group = group->GetNextSibling()) {
        // Nodes other than Group are skipped with their children.
        if (XMLNodeName(group) != "Group")
            continue;
        CTemplateTool* previous = nullptr;
        for (CXMLTreeNode* node = group->GetFirstChild(); node != nullptr;
             node = node->GetNextSibling()) {
            // A node the manager cannot turn into a tool is skipped, and the rest of its Group
            // still links up.
            CTemplateTool* tool = manager.CreateToolFromXML(node);
            if (tool == nullptr)
                continue;
            // A tool that cannot join the page is handed back to the manager, which destroys it.
            if (!tool->AttachToPage(nullptr, this)) {
                manager.DestroyTool(tool);
                continue;
            }
            if (placeWindows)
                tool->UpdateWindowPos();
            // Each tool is linked to the one loaded before it in the same Group. Because previous
            // is reset for every Group, separate Groups never join one ring.
            if (previous != nullptr)
                tool->LinkTo(previous);
            previous = tool;
        }
    }
    EndToolLoad();
}
