/*
 * Builds a CXMLTreeNode tree from XML bytes with expat, fed in chunks through XMLTreeBuilder::Feed
 * and completed by Finish. Feed holds the start of the document in Impl::prolog until the encoding
 * can be chosen. Start then creates the parser, and Parse hands it this held start and every later
 * chunk. Expat's callbacks OnStart, OnText and OnEnd keep a stack of open elements, collect their
 * text and set each node's content as markup when it closes, checking the XMLParseLimits and
 * charging an estimate of the tree's memory. The first failure becomes the builder's error and
 * stops the parser; Finish then frees the partial tree and returns null, and otherwise hands the
 * root to the caller.
 */
#include "engine/xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "engine/xml_text.h"

namespace {

// Expat does not handle this name itself and passes it to UnknownEncoding, which supplies the byte
// table.
constexpr const char kWindows1252[] = "windows-1252";
// The characters xmltext::ToMarkup replaces in attribute values and in
// texts; a value or text without any of them is its own markup.
constexpr std::string_view kAttributeSpecials("&<>\r\"\t\n", 7);
constexpr std::string_view kTextSpecials("&<>\r", 4);
// How much of the document start is examined for a BOM and the declaration.
constexpr std::size_t kPrologBytes = 1024;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Removes only the four XML whitespace characters, from both ends; a view of nothing but spaces
// becomes empty.
std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b]))
        ++b;
    while (e > b && IsSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Called by expat for an encoding name it does not handle, and any name IsLatin1Name rejects fails
// the parse. Each of the 256 byte values is mapped to one character from the Windows-1252 table,
// and with convert left null expat uses only that map.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (name == nullptr || !xmltext::IsLatin1Name(name))
        return XML_STATUS_ERROR;
    for (int i = 0; i < 256; ++i) {
        info->map[i] =
            static_cast<int>(xmltext::Windows1252ToUnicode(static_cast<unsigned char>(i)));
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

}  // namespace

// Parser state behind XMLTreeBuilder; open is the stack of elements not yet closed, with the
// innermost one at its back.
struct XMLTreeBuilder::Impl {
    struct Open {
        CXMLTreeNode* node;
        std::string text;     // content collected so far
        std::string pending;  // text since the last child
        // Decides at close whether the last pending text is trimmed or kept exactly.
        bool hasChildren = false;
    };

    XMLTreeBuilder* owner;
    Input input;
    XMLParseLimits limits;
    XML_Parser parser = nullptr;
    std::string prolog;  // document start held until the encoding is known
    bool failed = false;
    bool finished = false;
    // inputBytes totals everything given to Feed, treeBytes the memory charged so far, and nodes
    // the elements started.
    std::size_t inputBytes = 0;
    std::size_t treeBytes = 0;
    std::size_t nodes = 0;
    // Owned here until Finish hands it out; every other node hangs below it, so deleting it frees
    // the whole tree.
    CXMLTreeNode* root = nullptr;
    std::vector<Open> open;

    Impl(XMLTreeBuilder* o, Input in, const XMLParseLimits& l) : owner(o), input(in), limits(l) {}

    ~Impl() {
        if (parser != nullptr)
            XML_ParserFree(parser);
        delete root;
    }

    // Only the first reason is kept and later calls return at once, so a handler's own message is
    // not replaced by the generic error that stopping the parser makes expat report.
    void Fail(const std::string& reason) {
        if (failed)
            return;
        failed = true;
        std::string where;
        if (parser != nullptr) {
            where = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": ";
            XML_StopParser(parser, XML_FALSE);
        }
        owner->error_ = where + reason;
    }

    // treeBytes only grows; it is the running total of every charge, checked against maxTreeBytes.
    bool Charge(std::size_t bytes) {
        treeBytes += bytes;
        if (treeBytes > limits.maxTreeBytes) {
            Fail("document too large (its tree would take more than " +
                 std::to_string(limits.maxTreeBytes) + " bytes)");
            return false;
        }
        return true;
    }

    // Creates the expat parser once the start of the document is known.
    bool Start() {
        const char* encoding = nullptr;
        // Text already known to be UTF-8 is parsed as UTF-8 whatever its declaration says.
        if (input == Input::kUtf8Text) {
            encoding = "UTF-8";
        } else {
            std::string_view head = prolog;
            // The mark is skipped only to read the declaration; the parser still receives the held
            // bytes with the mark.
            const bool utf8Bom = head.substr(0, 3) == "\xEF\xBB\xBF";
            if (utf8Bom)
                head.remove_prefix(3);
            const std::string declared = xmltext::DeclaredEncoding(head);
            if (utf8Bom && !declared.empty() && xmltext::IsLatin1Name(declared)) {
                Fail("the encoding declaration contradicts the UTF-8 byte-order mark");
                return false;
            }
            // Latin-1 is read as its superset Windows-1252, as browsers do,
            // so files made on Windows keep their euro signs and curly quotes.
            if (!utf8Bom && xmltext::IsLatin1Name(declared))
                encoding = kWindows1252;
        }
        // With a null encoding, expat takes the encoding from the byte-order mark or the
        // declaration itself.
        parser = XML_ParserCreate(encoding);
        if (parser == nullptr) {
            Fail("out of memory");
            return false;
        }
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Impl::OnStart, &Impl::OnEnd);
        XML_SetCharacterDataHandler(parser, &Impl::OnText);
        XML_SetStartDoctypeDeclHandler(parser, &Impl::OnDoctype);
        XML_SetEntityDeclHandler(parser, &Impl::OnEntityDecl);
        XML_SetExternalEntityRefHandler(parser, &Impl::OnExternalEntity);
        XML_SetUnknownEncodingHandler(parser, &UnknownEncoding, nullptr);
        // Parameter entities are never expanded, and OnDoctype already stops the parse at any
        // DOCTYPE.
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
#ifdef XML_DTD
        // Entity expansion may yield at most ten times the input, enforced once 1u << 20 =
        // 1,048,576 bytes of output are reached.
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, 10.0f);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, 1u << 20);
#endif
        return true;
    }

    bool Parse(const char* data, std::size_t size, bool final) {
        if (failed)
            return false;
        while (true) {
            // Expat takes an int length; feed very large buffers in pieces.
            const std::size_t piece = size > (1u << 30) ? (1u << 30) : size;
            const bool last = final && piece == size;
            if (XML_Parse(parser, data, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE) !=
                XML_STATUS_OK) {
                // A reason already recorded by a handler is kept instead of expat's generic error.
                if (!failed)
                    Fail(XML_ErrorString(XML_GetErrorCode(parser)));
                return false;
            }
            // A handler may have failed even though expat reported success for this piece.
            if (failed)
                return false;
            data += piece;
            size -= piece;
            if (size == 0)
                return true;
        }
    }

    static Impl* Self(void* data) {
        return static_cast<Impl*>(data);
    }

    static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int) {
        Self(data)->Fail("document type declarations are not accepted");
    }

    static void XMLCALL OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int,
                                     const XML_Char*, const XML_Char*, const XML_Char*,
                                     const XML_Char*) {
        Self(data)->Fail("entity declarations are not accepted");
    }

    static int XMLCALL OnExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                        const XML_Char*, const XML_Char*) {
        // Returning an error makes expat fail the parse at the reference.
        Self(XML_GetUserData(parser))->Fail("external entities are not read");
        return XML_STATUS_ERROR;
    }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
        Impl* self = Self(data);
        if (self->failed)
            return;
        // bad_alloc is caught here so that it does not unwind through expat's C frames.
        try {
            self->StartElement(name, atts);
        } catch (const std::bad_alloc&) {
            self->Fail("out of memory");
        }
    }

    static void XMLCALL OnEnd(void* data, const XML_Char*) {
        Impl* self = Self(data);
        if (self->failed)
            return;
        try {
            self->EndElement();
        } catch (const std::bad_alloc&) {
            self->Fail("out of memory");
        }
    }

    static void XMLCALL OnText(void* data, const XML_Char* s, int len) {
        Impl* self = Self(data);
        // Text outside any element and empty pieces are ignored.
        if (self->failed || self->open.empty() || len <= 0)
            return;
        Open& top = self->open.back();
        // The limit covers the element's whole collected text, so text split over many callbacks
        // is limited as one.
        if (top.text.size() + top.pending.size() + static_cast<std::size_t>(len) >
            self->limits.maxTextBytes) {
            self->Fail("element text too long (more than " +
                       std::to_string(self->limits.maxTextBytes) + " bytes)");
            return;
        }
        // Raw text is charged as it arrives, including whitespace that is later trimmed away.
        if (!self->Charge(static_cast<std::size_t>(len)))
            return;
        try {
            top.pending.append(s, static_cast<std::size_t>(len));
        } catch (const std::bad_alloc&) {
            self->Fail("out of memory");
        }
    }

    void StartElement(const XML_Char* name, const XML_Char** atts) {
        // open.size() is the depth of the new element's parent, so at most maxDepth elements can
        // be nested.
        if (open.size() >= limits.maxDepth) {
            Fail("elements nested too deeply (more than " + std::to_string(limits.maxDepth) +
                 " levels)");
            return;
        }
        if (++nodes > limits.maxNodes) {
            Fail("too many elements (more than " + std::to_string(limits.maxNodes) + ")");
            return;
        }
        std::size_t count = 0;
        // atts alternates names and values and ends with a null name, so count is the number of
        // pairs.
        while (atts[2 * count] != nullptr)
            ++count;
        if (count > limits.maxAttributes) {
            Fail("too many attributes (more than " + std::to_string(limits.maxAttributes) + ")");
            return;
        }
        // Names are checked before any attribute text is built, so a rejected element allocates
        // nothing.
        if (limits.latin1NamesOnly) {
            auto storable = [this](const XML_Char* n) {
                if (xmltext::IsValidName(n))
                    return true;
                Fail(std::string("the name \"") + n +
                     "\" uses a character that a template file cannot store");
                return false;
            };
            if (!storable(name))
                return;
            for (std::size_t i = 0; i < count; ++i) {
                if (!storable(atts[2 * i]))
                    return;
            }
        }
        std::string attributes;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                attributes += ' ';
            attributes += atts[2 * i];
            attributes += "=\"";
            // Most values need no escaping: appended as they are.
            const std::string_view value = atts[2 * i + 1];
            if (value.find_first_of(kAttributeSpecials) == std::string_view::npos) {
                attributes += value;
            } else {
                attributes += xmltext::ToMarkup(value, true);
            }
            attributes += '"';
            // Checked on the running total after each attribute, so the loop stops as soon as the
            // limit is passed.
            if (attributes.size() > limits.maxAttributeBytes) {
                Fail("attribute text too long (more than " +
                     std::to_string(limits.maxAttributeBytes) + " bytes)");
                return;
            }
        }
        CXMLTreeNode* node = MakeNode(name, std::move(attributes));
        if (node == nullptr) {
            Fail("out of memory");
            return;
        }
        // The node is linked before it is charged, so if Charge fails it is already owned by root
        // and freed with the tree.
        if (open.empty()) {
            root = node;
        } else {
            Open& parent = open.back();
            parent.node->AddChild(node);
            // When a child starts, the parent's text since its previous child is trimmed and
            // appended: for <a> x <b/> y </a> the content of a becomes "xy".
            parent.text += Trim(parent.pending);
            parent.pending.clear();
            parent.hasChildren = true;
        }
        if (!Charge(NodeBytes(node)))
            return;
        open.push_back({node, {}, {}, false});
    }

    void EndElement() {
        if (open.empty())
            return;
        Open& top = open.back();
        // Only an element with children has its last text trimmed; a leaf keeps its text exactly,
        // spaces included.
        if (top.hasChildren) {
            top.text += Trim(top.pending);
        } else {
            top.text = std::move(top.pending);
        }
        // Most texts need no escaping: they become the content as they are.
        if (top.text.find_first_of(kTextSpecials) == std::string::npos) {
            SetContent(top.node, std::move(top.text));
            open.pop_back();
            return;
        }
        std::string markup = xmltext::ToMarkup(top.text, false);
        // Only the growth from escaping is charged, because the raw text was charged in OnText;
        // the size comparison also keeps the unsigned subtraction from wrapping.
        if (markup.size() > top.text.size() && !Charge(markup.size() - top.text.size()))
            return;
        SetContent(top.node, std::move(markup));
        open.pop_back();
    }
};

CXMLTreeNode* XMLTreeBuilder::MakeNode(std::string name, std::string attributes) {
    // With nothrow, a failed allocation yields null, which StartElement reports as out of memory.
    return new (std::nothrow) CXMLTreeNode(std::move(name), std::move(attributes), {});
}

void XMLTreeBuilder::SetContent(CXMLTreeNode* node, std::string content) {
    node->content_ = std::move(content);
}

std::size_t XMLTreeBuilder::NodeBytes(const CXMLTreeNode* node) {
    // The node's own block plus allocator overhead, and the heap blocks of
    // strings too long to be held inside the string object.
    auto heap = [](const std::string& s) {
        // A default string's capacity is what fits inside the object, so a larger capacity means a
        // heap block of capacity plus one for the terminator.
        return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
    };
    // 16 bytes per node are counted for the allocator's bookkeeping; content is left out because
    // its text is charged in OnText and EndElement.
    return sizeof(CXMLTreeNode) + 16 + heap(node->name_) + heap(node->attributes_);
}

XMLParseLimits XMLParseLimits::ForInputSize(std::size_t inputBytes) {
    XMLParseLimits limits;
    const std::size_t input = std::min(inputBytes, kMaxScaledInputBytes);
    // maxInputBytes is only raised, to at least kMaxScaledInputBytes, and does not depend on
    // inputBytes.
    limits.maxInputBytes = std::max(limits.maxInputBytes, kMaxScaledInputBytes);
    // Each limit has its default as floor and a kMaxScaled value as ceiling; 1,048,576 input
    // bytes, for example, give 65,536 nodes, 16,777,216 tree bytes and 2,097,152 text bytes before
    // clamping.
    limits.maxNodes = std::clamp(input / 16, limits.maxNodes, kMaxScaledNodes);
    limits.maxTreeBytes = std::clamp(input * 16, limits.maxTreeBytes, kMaxScaledTreeBytes);
    limits.maxTextBytes = std::clamp(input * 2, limits.maxTextBytes, kMaxScaledTextBytes);
    return limits;
}

XMLTreeBuilder::XMLTreeBuilder(Input input, const XMLParseLimits& limits)
    : impl_(new Impl(this, input, limits)) {}

XMLTreeBuilder::~XMLTreeBuilder() {
    delete impl_;
}

bool XMLTreeBuilder::Feed(const char* data, std::size_t size) {
    Impl& d = *impl_;
    if (d.failed)
        return false;
    if (d.finished) {
        d.Fail("document already finished");
        return false;
    }
    if (data == nullptr && size > 0) {
        d.Fail("no data");
        return false;
    }
    // Counted before parsing and over all calls, so the limit applies to the whole document.
    d.inputBytes += size;
    if (d.inputBytes > d.limits.maxInputBytes) {
        d.Fail("document too large (more than " + std::to_string(d.limits.maxInputBytes) +
               " bytes)");
        return false;
    }
    // Once the parser exists, chunks go straight to expat.
    if (d.parser != nullptr)
        return d.Parse(data, size, false);
    try {
        d.prolog.append(data, size);
    } catch (const std::bad_alloc&) {
        d.Fail("out of memory");
        return false;
    }
    // Only a whole document waits, until 1024 bytes are held or a "?>" closes the declaration; a
    // short document without one is therefore parsed only in Finish.
    if (d.input == Input::kDocument && d.prolog.size() < kPrologBytes &&
        d.prolog.find("?>") == std::string::npos) {
        return true;  // wait for the end of the declaration
    }
    if (!d.Start())
        return false;
    std::string held = std::move(d.prolog);
    // clear leaves the moved-from prolog empty rather than in an unspecified state.
    d.prolog.clear();
    return d.Parse(held.data(), held.size(), false);
}

CXMLTreeNode* XMLTreeBuilder::Finish() {
    Impl& d = *impl_;
    // A second Finish returns null and leaves the error as it was.
    if (d.finished)
        return nullptr;
    d.finished = true;
    if (!d.failed) {
        bool ok;
        if (d.parser == nullptr) {
            // A document that never got past the held start is started and parsed here in one
            // final call.
            ok = d.Start() && d.Parse(d.prolog.data(), d.prolog.size(), true);
        } else {
            ok = d.Parse(nullptr, 0, true);
        }
        // Expat's success alone is not enough: empty input, or input that ends inside an element,
        // yields no tree.
        if (ok && (d.root == nullptr || !d.open.empty()))
            d.Fail("no complete element");
    }
    if (d.failed) {
        // open only points into the tree, so it is cleared before deleting root frees every node.
        d.open.clear();
        delete d.root;
        d.root = nullptr;
        return nullptr;
    }
    CXMLTreeNode* root = d.root;
    // Clearing root passes ownership to the caller, so the destructor deletes nothing.
    d.root = nullptr;
    return root;
}

CXMLTreeNode* ParseXMLDocument(const char* data, std::size_t size, std::string* error) {
    XMLTreeBuilder builder;
    // Feed's result is not needed, because after a failure there Finish returns null and Error
    // holds the reason.
    builder.Feed(data, size);
    CXMLTreeNode* root = builder.Finish();
    if (root == nullptr && error != nullptr)
        *error = builder.Error();
    return root;
}
