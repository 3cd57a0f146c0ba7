// Helpers shared by the layout-document reader and writer: typed property
// elements, locale-independent numbers, lengths with units, copies of XML
// subtrees and the text-record content element of text areas.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/text_object.h"
#include "engine/xml_tree.h"

namespace layoutxml {

// The content of the first direct child `element` (Int, String, Bool, Real)
// whose attribute text is exactly id="<id>"; nothing when there is none.
std::optional<std::string> Property(const CXMLTreeNode* parent, const char* element,
                                    const char* id);

// A decimal number filling the whole text (white space around it allowed);
// nothing for other text or a value that is not finite.
std::optional<double> ParseNumber(std::string_view text);
// An integer filling the whole text; nothing otherwise or out of the int range.
std::optional<int> ParseInt(std::string_view text);
// "TRUE"/"FALSE" (also Y/N, YES/NO, T/F, 1/0, any case); nothing otherwise.
std::optional<bool> ParseBool(std::string_view text);

// A length such as "8.500000IN", "210.000000MM" or "21000.000000RL" in
// internal units; `unit` gets the unit code (0 RL, 1 IN, 2 MM) of the suffix,
// -1 when the text has none (then the number is in inches).
std::optional<double> ParseLength(std::string_view text, int* unit);

// Shortest text that reads back as the same double ("0.25", "1e-05").
std::string FormatReal(double v);

// A deep copy of `node` (null for null or when memory runs out).
CXMLTreeNode* CopyNode(const CXMLTreeNode* node);

// Escapes '&', '<' and '>' so that a decoded text passes through NewNode
// unchanged.
std::string EscapeContent(std::string_view text);

// A text area's `Content` element (the same form the text tool writes) into
// and out of a text record.
void ReadTextContent(const CXMLTreeNode* content, CTextObject* t);
CXMLTreeNode* WriteTextContent(const CTextObject& t, CXMLTreeNode* parent);

}  // namespace layoutxml
