/*
 * Cuts one PageDefinition element out of a scanned layout document and turns it into a page of the
 * engine. Accept finds where the element ends with a light scanner (LayoutElementEnd), parses the
 * document's declaration plus that slice into an XML tree, and only then moves the context past
 * it. FillOnePage reads the embedded template and its areas, the background and then the
 * instances, tying each instance to an area of its kind at most once, and hands the page to the
 * document. Both entry points clear error_ first and leave a sentence there on every failure they
 * report.
 */
#include "engine/page_factory.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>

#include "engine/layout_xml.h"
#include "engine/xml_parser.h"

namespace {

// The context stands just after the tag name, so this prefix is fed back to the builder to make
// the slice a complete start tag again.
constexpr const char kPageTag[] = "<PageDefinition";
// Largest distance (internal units, 1/100 mm) an area may lie from the
// origin or extend: 100 m, far beyond any paper.
constexpr double kMaxAreaLength = 1e7;
// Largest photo side in pixels and largest photo page number.
constexpr int kMaxPixels = 1000000;
// Largest zoom percentage and position value.
constexpr double kMaxZoom = 1e6;
constexpr double kMaxPosition = 1e9;

// Returns the first position at or after `pos` where `what` lies wholly inside the text, or -1.
// memchr jumps to the next copy of the first character, and memcmp checks the rest; for "a-->b"
// from 0 and "-->" it finds '-' at 1, matches and returns 1.
long long Find(const char* text, long long length, long long pos, const char* what) {
    const std::size_t n = std::strlen(what);
    while (pos + static_cast<long long>(n) <= length) {
        const void* hit = std::memchr(text + pos, what[0], static_cast<std::size_t>(length - pos));
        if (hit == nullptr)
            return -1;
        pos = static_cast<const char*>(hit) - text;
        if (pos + static_cast<long long>(n) <= length && std::memcmp(text + pos, what, n) == 0)
            return pos;
        // Steps past a candidate that did not match, so each pass moves forward and the loop ends.
        ++pos;
    }
    return -1;
}

// The length is checked before memcmp, so a prefix near the end of the text is never read past
// `length`.
bool StartsWith(const char* text, long long length, long long pos, const char* what) {
    const std::size_t n = std::strlen(what);
    return pos + static_cast<long long>(n) <= length && std::memcmp(text + pos, what, n) == 0;
}

// Skips the rest of a tag up to and including its '>', honouring quoted
// attribute values. Returns the position after '>' (and whether the tag
// closed itself with "/>"), or -1.
long long TagEnd(const char* text, long long length, long long pos, bool* selfClosing) {
    // Holds the quote character that is open, if any; '<' and '>' inside a quoted attribute value
    // are skipped over.
    char quote = 0;
    for (; pos < length; ++pos) {
        const char c = text[pos];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '<') {
            // A bare '<' before the tag closed means the tag is malformed.
            return -1;
        } else if (c == '>') {
            *selfClosing = pos > 0 && text[pos - 1] == '/';
            // The '/' test above looks only at the character before '>', so "<b/>" closes itself
            // but "<b / >" does not.
            return pos + 1;
        }
    }
    return -1;
}

}  // namespace

// The start tag is finished first; after it, depth counts the open elements. For `
// a="1"><b/><c>x</c></PageDefinition>` the start tag gives depth 1, <b/> leaves it, <c> makes 2,
// </c> makes 1, and the last end tag reaches 0, returning the position after it. End tag names are
// only counted, not compared.
long long LayoutElementEnd(const char* text, long long length, long long pos) {
    // `pos` equal to `length` passes here; TagEnd then finds no '>' and the result is -1.
    if (text == nullptr || pos < 0 || pos > length)
        return -1;
    bool selfClosing = false;
    pos = TagEnd(text, length, pos, &selfClosing);
    if (pos < 0)
        return -1;
    if (selfClosing)
        return pos;
    long long depth = 1;
    while (true) {
        // Jumps straight to the next '<'; text between tags is not read.
        const void* hit = pos < length
                              ? std::memchr(text + pos, '<', static_cast<std::size_t>(length - pos))
                              : nullptr;
        if (hit == nullptr)
            return -1;
        pos = static_cast<const char*>(hit) - text;
        // Comments, CDATA sections and processing instructions are skipped whole, so a '<' or '>'
        // inside them never counts as a tag. They are tested before the general "<!" so that only
        // other declarations reach the -1.
        if (StartsWith(text, length, pos, "<!--")) {
            const long long end = Find(text, length, pos + 4, "-->");
            if (end < 0)
                return -1;
            pos = end + 3;
        } else if (StartsWith(text, length, pos, "<![CDATA[")) {
            const long long end = Find(text, length, pos + 9, "]]>");
            if (end < 0)
                return -1;
            pos = end + 3;
        } else if (StartsWith(text, length, pos, "<?")) {
            const long long end = Find(text, length, pos + 2, "?>");
            if (end < 0)
                return -1;
            pos = end + 2;
        } else if (StartsWith(text, length, pos, "<!")) {
            return -1;  // declarations have no place inside a page
        } else if (StartsWith(text, length, pos, "</")) {
            // An end tag: skip "</" and the rest of the tag, then close one level.
            pos = TagEnd(text, length, pos + 2, &selfClosing);
            if (pos < 0)
                return -1;
            if (--depth == 0)
                return pos;
        } else {
            // Any other '<' starts an element; only one that does not close itself opens a level.
            pos = TagEnd(text, length, pos + 1, &selfClosing);
            if (pos < 0)
                return -1;
            if (!selfClosing)
                ++depth;
        }
    }
}

// Version 0 stands for 1.0, matching CPageDefinition::GetVersion.
CPageDefinition* CPageFactory::Accept_PageDefinition10(xmlBContext* ctx) {
    return Accept(ctx, 0);
}

// Version 1 stands for 1.5, which also reads crops, operations and text instances.
CPageDefinition* CPageFactory::Accept_PageDefinition15(xmlBContext* ctx) {
    return Accept(ctx, 1);
}

// The context's position must lie within its text.
CPageDefinition* CPageFactory::Accept(xmlBContext* ctx, int version) {
    error_.clear();
    if (ctx == nullptr || ctx->data == nullptr || ctx->position < 0 ||
        ctx->position > ctx->length) {
        error_ = "no document text";
        return nullptr;
    }
    const long long start = ctx->position;
    const long long end = LayoutElementEnd(ctx->data, ctx->length, start);
    if (end < 0) {
        error_ = "the page definition is cut off or its tags do not balance";
        return nullptr;
    }
    // The definition alone, behind the document's own declaration, so that it
    // is read in the encoding the document declares.
    std::string head = xmlBDeclaration(ctx);
    head += '\n';
    head += kPageTag;
    // The builder sees declaration, newline, "<PageDefinition" and the slice in turn, so it parses
    // a whole document whose only element is this definition. A failure in either feed or in
    // Finish reports the builder's own error.
    XMLTreeBuilder builder;
    if (!builder.Feed(head.data(), head.size()) ||
        !builder.Feed(ctx->data + start, static_cast<std::size_t>(end - start))) {
        error_ = builder.Error();
        return nullptr;
    }
    CXMLTreeNode* root = builder.Finish();
    if (root == nullptr) {
        error_ = builder.Error();
        return nullptr;
    }
    // The position moves only here, after a successful parse, so every failure leaves the context
    // where it was.
    ctx->position = static_cast<int32_t>(end);
    // Until the definition exists nothing owns the tree, so on allocation failure it is deleted
    // here; on success the definition's CXMLTree holds it and the caller owns the definition.
    CPageDefinition* def = new (std::nothrow) CPageDefinition(root, version);
    if (def == nullptr) {
        delete root;
        error_ = "out of memory";
    }
    return def;
}

namespace {

using layoutxml::ParseBool;
using layoutxml::ParseInt;
using layoutxml::ParseNumber;
using layoutxml::Property;

// Reads the areas of a template's ToolList: every Tool of every Group, in
// order, is one area; the Group is its link ring.
bool ReadAreas(const CXMLTreeNode* templ, std::vector<CArea>* areas, std::string* why) {
    // A template without a ToolList simply has no areas; that is not an error.
    const CXMLTreeNode* list = templ->FindName("ToolList");
    if (list == nullptr)
        return true;
    // Counts Group elements only; other children of the ToolList are skipped before the increment,
    // so group numbers run 0, 1, 2 over the Groups.
    int group = 0;
    for (const CXMLTreeNode* g = list->GetFirstChild(); g != nullptr; g = g->GetNextSibling()) {
        if (XMLNodeName(g) != "Group")
            continue;
        for (const CXMLTreeNode* t = g->GetFirstChild(); t != nullptr; t = t->GetNextSibling()) {
            if (XMLNodeName(t) != "Tool")
                continue;
            CArea area;
            area.group = group;
            area.toolName = XMLNodeContent(t->FindName("Name"));
            // Any tool name other than Text or Image is kept as kOther.
            area.type = area.toolName == "Text"    ? CArea::kText
                        : area.toolName == "Image" ? CArea::kImage
                                                   : CArea::kOther;
            // The unit of the last value with a suffix applies to all four
            // (inches when none has one), as the area tools read them.
            double raw[4] = {0, 0, 0, 0};
            int unit = 1;
            const char* ids[4] = {"XPos", "YPos", "Width", "Height"};
            const CXMLTreeNode* props = t->FindName("Properties");
            for (int i = 0; i < 4; ++i) {
                auto text = Property(props, "String", ids[i]);
                if (!text)
                    continue;
                int u = -1;
                // ParseLength already converts to internal units (RL 1, MM 100, IN or no suffix
                // 2540 per unit), and the next step divides that back out.
                auto v = layoutxml::ParseLength(*text, &u);
                if (!v) {
                    *why = std::string("an area's ") + ids[i] + " is not a finite length";
                    return false;
                }
                // Back to the number as written.
                raw[i] = *v / (u == 0 ? 1.0 : u == 2 ? 100.0 : 2540.0);
                if (u >= 0)
                    unit = u;
            }
            // Worked through: XPos "1.000000IN" gives raw 1, Width "25.400000MM" gives raw 25.4;
            // MM was last, so the factor is 100 and they become 100 and 2540. Values not given
            // stay 0.
            const double factor = unit == 0 ? 1.0 : unit == 1 ? 2540.0 : 100.0;
            double v[4];
            for (int i = 0; i < 4; ++i) {
                v[i] = raw[i] * factor;
                // The range is checked after the shared unit is applied, so the limit holds for
                // the final internal value.
                if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxAreaLength) {
                    *why = std::string("an area's ") + ids[i] + " is out of range";
                    return false;
                }
            }
            // Every value is within ±1e7 here, so the rounded result fits in an int.
            area.bx = static_cast<int>(std::lround(v[0]));
            area.by = static_cast<int>(std::lround(v[1]));
            area.bw = static_cast<int>(std::lround(v[2]));
            area.bh = static_cast<int>(std::lround(v[3]));
            if (area.type == CArea::kText)
                layoutxml::ReadTextContent(t->FindName("Content"), &area.text);
            areas->push_back(std::move(area));
        }
        ++group;
    }
    return true;
}

// An absent property succeeds and leaves *out as it was, so the caller's default stands; present
// text must parse and lie within [lo, hi] inclusive.
bool Real(const CXMLTreeNode* n, const char* id, double lo, double hi, double* out,
          std::string* why) {
    auto text = Property(n, "Real", id);
    if (!text)
        return true;
    auto v = ParseNumber(*text);
    if (!v || *v < lo || *v > hi) {
        *why = std::string(id) + " is not a number in its range";
        return false;
    }
    *out = *v;
    return true;
}

// Same rules as Real, for Int properties.
bool Int(const CXMLTreeNode* n, const char* id, int lo, int hi, int* out, std::string* why) {
    auto text = Property(n, "Int", id);
    if (!text)
        return true;
    auto v = ParseInt(*text);
    if (!v || *v < lo || *v > hi) {
        *why = std::string(id) + " is not a number in its range";
        return false;
    }
    *out = *v;
    return true;
}

std::unique_ptr<CImageInstance> ReadImage(const CXMLTreeNode* n, int version,
                                          const std::string& folder, std::string* why) {
    // An absent Area property leaves -1, which then has to pass the area check in FillOnePage.
    int area = -1;
    if (!Int(n, "Area", 0, INT32_MAX, &area, why))
        return nullptr;
    auto inst = std::make_unique<CImageInstance>(area);
    CImageSignature& s = inst->signature;
    // A relative file name is joined to the document's folder; an absolute or empty name, or an
    // empty folder, keeps the name as written.
    if (auto f = Property(n, "String", "File")) {
        std::filesystem::path p(*f);
        if (!f->empty() && p.is_relative() && !folder.empty())
            p = std::filesystem::path(folder) / p;
        s.file = p.string();
    }
    if (!Int(n, "FilePage", 0, kMaxPixels, &s.page, why) ||
        !Int(n, "PixelWidth", -1, kMaxPixels, &s.width, why) ||
        !Int(n, "PixelHeight", -1, kMaxPixels, &s.height, why))
        return nullptr;
    // Both sides positive, or both -1 together: width -1 with height 300 is refused, as is a width
    // of 0.
    if ((s.width <= 0 || s.height <= 0) && !(s.width == -1 && s.height == -1)) {
        *why = "the photo's pixel size is not a size";
        return nullptr;
    }
    // A Fit that is present but not a truth value is an error, whereas an unreadable Enabled below
    // just counts as off.
    if (auto fit = Property(n, "Bool", "Fit")) {
        auto v = ParseBool(*fit);
        if (!v) {
            *why = "Fit is not a truth value";
            return nullptr;
        }
        inst->fit = *v ? 1 : 0;
    }
    if (!Real(n, "XPosition", -kMaxPosition, kMaxPosition, &inst->posX, why) ||
        !Real(n, "YPosition", -kMaxPosition, kMaxPosition, &inst->posY, why) ||
        !Real(n, "ZoomX", 0, kMaxZoom, &inst->zoomX, why) ||
        !Real(n, "ZoomY", 0, kMaxZoom, &inst->zoomY, why))
        return nullptr;
    // Presence is tested first so that hasRotate is set only when a Rotate element exists.
    if (Property(n, "Int", "Rotate")) {
        if (!Int(n, "Rotate", -360000, 360000, &s.rotate, why))
            return nullptr;
        s.hasRotate = TRUE;
    }
    // Version 1.0 stops here, so Crop and Operation children are ignored.
    if (version == 0)
        return inst;
    if (const CXMLTreeNode* crop = n->FindName("Crop")) {
        // Crop values are fractions in [0, 1]; hasCrop is set once a Crop element exists, even
        // when it holds none of the four.
        if (!Real(crop, "Left", 0, 1, &s.cropLeft, why) ||
            !Real(crop, "Top", 0, 1, &s.cropTop, why) ||
            !Real(crop, "Width", 0, 1, &s.cropWidth, why) ||
            !Real(crop, "Height", 0, 1, &s.cropHeight, why))
            return nullptr;
        s.hasCrop = TRUE;
    }
    // Every direct Operation child is kept in document order; a missing Name or Parameters becomes
    // an empty string.
    for (const CXMLTreeNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (XMLNodeName(c) != "Operation")
            continue;
        CImageOperation op;
        op.name = Property(c, "String", "Name").value_or("");
        if (auto e = Property(c, "Bool", "Enabled")) {
            auto v = ParseBool(*e);
            op.enabled = v && *v ? 1 : 0;
        }
        op.parameters = Property(c, "String", "Parameters").value_or("");
        s.ops.push_back(std::move(op));
    }
    return inst;
}

}  // namespace

int CPageFactory::FillOnePage(CLayoutDoc* doc, const CPageDefinition* def) {
    error_.clear();
    if (doc == nullptr || def == nullptr || def->GetXML() == nullptr) {
        error_ = "no page definition";
        return 0;
    }
    // Allocations anywhere below may throw bad_alloc; the page is held by unique_ptr until
    // SetPage, so a throw or an early return leaves the document untouched.
    try {
        const CXMLTreeNode* root = def->GetXML();
        if (XMLNodeName(root) != "PageDefinition") {
            error_ = "not a PageDefinition element";
            return 0;
        }
        auto page = std::make_unique<CPage>();
        if (!page->templ.FromXML(root->FindName("Template"), &error_))
            return 0;
        // Areas are read from the tree the template kept after FromXML, not from the definition's
        // own subtree.
        if (!ReadAreas(page->templ.GetXML(), &page->areas, &error_))
            return 0;
        // The template's background is the default; a Background element overrides either part.
        page->useBGColor = page->templ.useBGColor;
        page->bgColor = page->templ.bgColor;
        if (const CXMLTreeNode* bg = root->FindName("Background")) {
            if (auto u = Property(bg, "Bool", "UseBGColor")) {
                auto v = ParseBool(*u);
                // An unreadable UseBGColor turns the background colour off rather than failing.
                page->useBGColor = v && *v ? TRUE : FALSE;
            }
            if (auto c = Property(bg, "Int", "Color")) {
                auto v = ParseInt(*c);
                if (!v) {
                    error_ = "the background colour is not a number";
                    return 0;
                }
                // Only the low 24 bits are kept: -1 becomes 0xFFFFFF and 0x1FF0000 becomes
                // 0xFF0000.
                page->bgColor = static_cast<COLORREF>(*v) & 0xFFFFFF;
            }
        }
        // Area numbers already taken by an instance.
        std::set<int> filled;
        for (const CXMLTreeNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            const std::string name = XMLNodeName(c);
            std::unique_ptr<CInstance> inst;
            int wantType = 0;
            if (name == "ImageInstance") {
                inst = ReadImage(c, def->GetVersion(), doc->GetFolder(), &error_);
                wantType = CArea::kImage;
                if (inst == nullptr)
                    return 0;
            } else if (name == "TextInstance" && def->GetVersion() == 1) {
                int area = -1;
                if (!Int(c, "Area", 0, INT32_MAX, &area, &error_))
                    return 0;
                auto text = std::make_unique<CTextInstance>(area);
                layoutxml::ReadTextContent(c->FindName("Content"), &text->text);
                inst = std::move(text);
                wantType = CArea::kText;
            } else {
                // Template, Background and any other children are skipped here, as are
                // TextInstance elements of a 1.0 definition.
                continue;
            }
            const CArea* area = page->GetArea(inst->area);
            if (area == nullptr || area->type != wantType) {
                error_ = "an instance names area " + std::to_string(inst->area) +
                         ", which does not exist or is of another kind";
                return 0;
            }
            // insert reports false for a number already in the set, which is a second instance for
            // the same area.
            if (!filled.insert(inst->area).second) {
                error_ = "two instances fill area " + std::to_string(inst->area);
                return 0;
            }
            // The pointer addresses an element of page->areas, which is complete before this loop;
            // adding to that vector afterwards would leave it dangling.
            inst->areaPtr = area;
            page->instances.push_back(std::move(inst));
        }
        page->IndexLinks();
        // IndexLinks runs once every instance is in place; the result follows whatever SetPage
        // reports.
        return doc->SetPage(def->GetIndex(), page.release()) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        error_ = "out of memory";
        return 0;
    }
}
