/*
 * Text-level helpers for the layout XML. Property finds a child element by name and its exact id
 * attribute. The Parse functions turn trimmed content into numbers, integers, booleans and lengths
 * in internal units, and FormatReal and EscapeContent produce content for writing. CopyNode
 * deep-copies a subtree. ReadTextContent and WriteTextContent map a CTextObject to and from a
 * `Content` element, converting line breaks through a file marker.
 */
#include "engine/layout_xml.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace layoutxml {

namespace {

// Only space, tab, LF and CR count as whitespace.
std::string_view TrimSpace(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// The number at the start of `s`; the count of characters read in `used`.
std::optional<double> LeadingNumber(std::string_view s, std::size_t* used) {
    // std::from_chars rejects a leading '+', so it is skipped here. `used` counts from the start
    // of `s` and so includes it: "+2.5MM" gives 2.5 with used 4.
    std::size_t skip = 0;
    if (!s.empty() && s[0] == '+')
        skip = 1;
    double v = 0;
    const char* b = s.data() + skip;
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    // from_chars parses "inf" and "nan"; both are rejected here.
    if (r.ec != std::errc() || !std::isfinite(v))
        return std::nullopt;
    *used = static_cast<std::size_t>(r.ptr - s.data());
    return v;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        // Advancing past the replacement keeps a replacement that contains `from` from being
        // scanned again.
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

constexpr const char kFileLineBreak[] = "\\p\\";

}  // namespace

std::optional<std::string> Property(const CXMLTreeNode* parent, const char* element,
                                    const char* id) {
    if (parent == nullptr)
        return std::nullopt;
    // The attributes must equal exactly id="…": an extra attribute, different spacing or single
    // quotes do not match. The first matching child wins.
    const std::string want = std::string("id=\"") + id + "\"";
    for (const CXMLTreeNode* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (XMLNodeName(c) == element && XMLNodeAttributes(c) == want)
            return XMLNodeContent(c);
    }
    return std::nullopt;
}

std::optional<double> ParseNumber(std::string_view text) {
    text = TrimSpace(text);
    std::size_t used = 0;
    auto v = LeadingNumber(text, &used);
    // The whole trimmed text must be a number, so "12 mm" fails.
    if (!v || used != text.size())
        return std::nullopt;
    return v;
}

std::optional<int> ParseInt(std::string_view text) {
    text = TrimSpace(text);
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // An out-of-range value makes from_chars report an error, so overflow yields nullopt rather
    // than a wrapped number. Trailing characters also fail.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::optional<bool> ParseBool(std::string_view text) {
    // Case-insensitive for ASCII only: "yes" is true; "2" or an empty string gives nullopt.
    std::string u(TrimSpace(text));
    for (char& c : u)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const char* t : {"Y", "T", "YES", "TRUE", "1"}) {
        if (u == t)
            return true;
    }
    for (const char* f : {"N", "F", "NO", "FALSE", "0"}) {
        if (u == f)
            return false;
    }
    return std::nullopt;
}

std::optional<double> ParseLength(std::string_view text, int* unit) {
    text = TrimSpace(text);
    std::size_t used = 0;
    auto v = LeadingNumber(text, &used);
    if (!v)
        return std::nullopt;
    // Space between number and unit is allowed because the suffix is trimmed.
    const std::string_view suffix = TrimSpace(text.substr(used));
    static const struct {
        const char* suffix;
        int code;
        double factor;
    } kUnits[] = {{"RL", 0, 1.0}, {"IN", 1, 2540.0}, {"MM", 2, 100.0}};
    // A bare number is read as inches and reported with unit -1: "8.5" gives 21590.
    if (suffix.empty()) {
        *unit = -1;
        return *v * 2540.0;
    }
    for (const auto& u : kUnits) {
        // Units must be upper case. "210 MM" gives 21000 with code 2, "RL" is already internal
        // units, and "mm" fails.
        if (suffix == u.suffix) {
            *unit = u.code;
            const double r = *v * u.factor;
            if (!std::isfinite(r))
                return std::nullopt;
            return r;
        }
    }
    return std::nullopt;
}

std::string FormatReal(double v) {
    // NaN and infinities are written as 0.
    if (!std::isfinite(v))
        v = 0;
    char buf[64];
    // Shortest round-trip form: 100.0 becomes "100" and 0.5 becomes "0.5".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Only &, < and > are replaced; quotes pass through unchanged.
std::string EscapeContent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

CXMLTreeNode* CopyNode(const CXMLTreeNode* node) {
    if (node == nullptr)
        return nullptr;
    CXMLTreeNode* root = NewNode(XMLNodeName(node).c_str(), XMLNodeAttributes(node).c_str(),
                                 EscapeContent(XMLNodeContent(node)).c_str(), nullptr);
    if (root == nullptr)
        return nullptr;
    // Iterative copy: (source, copy) pairs whose children are still to copy.
    std::vector<std::pair<const CXMLTreeNode*, CXMLTreeNode*>> todo{{node, root}};
    while (!todo.empty()) {
        auto [src, dst] = todo.back();
        todo.pop_back();
        for (const CXMLTreeNode* c = src->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            // The content too when the element has children: a reader takes
            // the text between them (a length beside a stray child element).
            CXMLTreeNode* copy = NewNode(XMLNodeName(c).c_str(), XMLNodeAttributes(c).c_str(),
                                         EscapeContent(XMLNodeContent(c)).c_str(), dst);
            if (copy == nullptr) {
                // Deleting the root discards the partial copy made so far.
                delete root;
                return nullptr;
            }
            todo.emplace_back(c, copy);
        }
    }
    return root;
}

void ReadTextContent(const CXMLTreeNode* content, CTextObject* t) {
    if (content == nullptr)
        return;
    if (auto s = Property(content, "String", "Text")) {
        std::string text = *s;
        // Files mark line breaks with kFileLineBreak; only that marker becomes CR LF here.
        ReplaceAll(text, kFileLineBreak, "\r\n");
        t->Text = std::move(text);
    }
    if (auto s = Property(content, "String", "Facename"))
        t->Facename = *s;
    if (auto s = Property(content, "String", "Stylename"))
        t->Stylename = *s;
    // Each field changes only when its property is present and parses; otherwise `t` keeps its
    // prior value.
    const struct {
        const char* id;
        int CTextObject::*field;
    } bools[] = {{"UseTextData", &CTextObject::UseTextData},
                 {"Italic", &CTextObject::Italic},
                 {"Bold", &CTextObject::Bold},
                 {"Underline", &CTextObject::Underline},
                 {"Strikeout", &CTextObject::Strikeout},
                 {"UseBGColor", &CTextObject::UseBGColor}};
    for (const auto& b : bools) {
        if (auto s = Property(content, "Bool", b.id)) {
            if (auto v = ParseBool(*s))
                t->*b.field = *v ? 1 : 0;
        }
    }
    const struct {
        const char* id;
        int CTextObject::*field;
    } ints[] = {{"Rotate", &CTextObject::Rotate},
                {"Fontsize", &CTextObject::Fontsize},
                {"Weight", &CTextObject::Weight},
                {"Justify", &CTextObject::Justify}};
    for (const auto& i : ints) {
        if (auto s = Property(content, "Int", i.id)) {
            if (auto v = ParseInt(*s))
                t->*i.field = *v;
        }
    }
    if (auto s = Property(content, "Int", "TextColor")) {
        if (auto v = ParseInt(*s))
            t->TextColor = static_cast<COLORREF>(*v);
    }
    if (auto s = Property(content, "Int", "BGColor")) {
        if (auto v = ParseInt(*s))
            t->BGColor = static_cast<COLORREF>(*v);
    }
}

// The element is built detached and added to `parent` only once every child exists. With a null
// parent, the caller owns the returned node.
CXMLTreeNode* WriteTextContent(const CTextObject& t, CXMLTreeNode* parent) {
    CXMLTreeNode* content = NewNode("Content", "", nullptr, nullptr);
    if (content == nullptr)
        return nullptr;
    std::string text = t.Text;
    // Only CR LF pairs become the marker; a lone LF is written as is.
    ReplaceAll(text, "\r\n", kFileLineBreak);
    bool ok = NewStringNode("Text", EscapeContent(text).c_str(), content) != nullptr;
    ok = ok && NewStringNode("Facename", EscapeContent(t.Facename).c_str(), content);
    ok = ok && NewStringNode("Stylename", EscapeContent(t.Stylename).c_str(), content);
    ok = ok && NewBoolNode("UseTextData", t.UseTextData, content);
    ok = ok && NewIntNode("Rotate", t.Rotate, content);
    ok = ok && NewIntNode("Fontsize", t.Fontsize, content);
    ok = ok && NewIntNode("Weight", t.Weight, content);
    ok = ok && NewBoolNode("Italic", t.Italic, content);
    ok = ok && NewBoolNode("Bold", t.Bold, content);
    ok = ok && NewBoolNode("Underline", t.Underline, content);
    ok = ok && NewBoolNode("Strikeout", t.Strikeout, content);
    ok = ok && NewBoolNode("UseBGColor", t.UseBGColor, content);
    ok = ok && NewIntNode("TextColor", static_cast<int>(t.TextColor), content);
    ok = ok && NewIntNode("BGColor", static_cast<int>(t.BGColor), content);
    ok = ok && NewIntNode("Justify", t.Justify, content);
    if (!ok || (parent != nullptr && !parent->AddChild(content))) {
        delete content;
        return nullptr;
    }
    return content;
}

}  // namespace layoutxml
