// CPageFactory: parses page definitions of a layout document and builds the
// engine's pages from them. A page definition is parsed from the scanning
// context (engine/xmlb_context.h) starting at a stored position just after
// "<PageDefinition" and up to its own end tag, never further; FillOnePage
// then builds the page and puts it into the document at the definition's
// index. See docs/layout-document.md.
#pragma once

#include <string>

#include "engine/layout_document.h"
#include "engine/xml_tree.h"
#include "engine/xmlb_context.h"

// One parsed page definition (owned by whoever asked for it).
class CPageDefinition {
  public:
    CPageDefinition(CXMLTreeNode* root, int version) : tree_(root), version_(version) {}
    const CXMLTreeNode* GetXML() const { return tree_.GetRoot(); }
    int GetVersion() const { return version_; }  // 1: version 1.5, 0: version 1.0
    // The page's position in its document; the document layer sets it
    // before FillOnePage (0 until then).
    void SetIndex(int index) { index_ = index; }
    int GetIndex() const { return index_; }

  private:
    CXMLTree tree_;
    int version_;
    int index_ = 0;
};

class CPageFactory {
  public:
    // Parse the page definition at the context's position (just after
    // "<PageDefinition"), in the encoding the document declares. The context's
    // position ends just after the definition's end tag. Null when the text
    // there is not one well-formed PageDefinition element (cut off, unbalanced,
    // wrongly nested); the reason is in LastError(). Version 1.0 definitions
    // carry no crop, no further operations and no text instances: those
    // elements are ignored.
    CPageDefinition* Accept_PageDefinition10(xmlBContext* ctx);
    CPageDefinition* Accept_PageDefinition15(xmlBContext* ctx);

    // Builds the page of `def` and puts it into `doc` at the definition's
    // index. Non-zero on success; 0 (nothing changed in the document) when
    // the definition embeds no template or one the engine refuses, names an
    // area that does not exist or is of the wrong kind, or holds a number
    // that is not finite or out of its range.
    int FillOnePage(CLayoutDoc* doc, const CPageDefinition* def);

    const std::string& LastError() const { return error_; }

  private:
    CPageDefinition* Accept(xmlBContext* ctx, int version);
    std::string error_;
};

// Finds the end of the element whose start tag begins just before `pos` (the
// tag name already read): skips attributes, comments, CDATA sections and
// processing instructions and balances start and end tags. Returns the
// position just after the matching end tag (or after "/>"), or -1 when the
// text ends first or a tag is malformed. Linear in the element's length.
long long LayoutElementEnd(const char* text, long long length, long long pos);
