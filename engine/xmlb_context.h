// xmlBContext: the scanning context of a layout document. It holds the whole
// document text in one growable buffer, a current position and an error
// record; the page decoder finds the root tag and the page definitions in it
// by plain text matching, and the page factory parses one page definition at
// a time from a stored position. See docs/layout-document.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Documents larger than this are refused while they are read: the whole text
// stays in memory for the life of an open document.
inline constexpr std::size_t kLayoutMaxDocumentBytes = 256u << 20;

class xmlBContext {
  public:
    xmlBContext();
    ~xmlBContext();
    xmlBContext(const xmlBContext&) = delete;
    xmlBContext& operator=(const xmlBContext&) = delete;

    // ---- fields, in order ----------------------------------------------------
    int32_t errorFlag = 0;               // 0: no error
    int32_t position = 0;                // index into the text
    int32_t errorPosition = -1;          // -1: none
    const char* errorMessage = nullptr;  // a constant text, or null
    char* data = nullptr;                // the text, always followed by a NUL
    int32_t capacity = 0;                // characters the storage holds (plus the NUL)
    int32_t length = 0;                  // characters in the text

    // Appends a NUL-terminated text / one character. The storage grows
    // geometrically (in multiples of 2048 bytes), so appending a document
    // chunk by chunk costs time linear in its size. An append that would take
    // the text past kLayoutMaxDocumentBytes (or that cannot get memory) sets
    // the error flag with "Document too large" / "Out of memory" and appends
    // nothing; false then.
    bool Append(const char* text);
    bool AppendChar(char c);
    bool AppendBytes(const char* bytes, std::size_t n);

    // The character at `pos`; 0 at or beyond the length (and before 0).
    char CharAt(int64_t pos) const { return pos >= 0 && pos < length ? data[pos] : '\0'; }
    // Records an error at the current position.
    void SetError(const char* message);

    // Makes room for `needed` characters (capped at kLayoutMaxDocumentBytes);
    // false (error recorded) when memory runs out.
    bool Reserve(std::size_t needed);
};

// Reads the file at `path` into the context's text the way layout documents
// are read: 1024-byte chunks, each appended as a NUL-terminated text (a NUL
// byte inside the file cuts the rest of its chunk). Only regular files are
// read (a FIFO or device is never waited on); a file that cannot be opened
// leaves the text empty. A file larger than kLayoutMaxDocumentBytes is
// refused before reading (error flag set, "Document too large").
void xmlBReadFile(xmlBContext* ctx, const char* path);

// Finds the root tag and the page definitions in the context's text from its
// current position: the first "<ZYNCorvantisDocument", version 1.5 when "15"
// follows it (`version` 1, else 0), and then every later "<PageDefinition",
// whose position just after the 15 characters of the tag name is appended to
// `offsets`. False (with "Unexpected end of file" recorded in the context)
// when there is no root tag; true otherwise, also when no page was found.
bool xmlBScanDocument(xmlBContext* ctx, std::vector<int32_t>* offsets, int* version);

// The XML declaration at the start of the text ("<?xml ...?>", after a UTF-8
// byte-order mark), or an empty string; page definitions are parsed with it so
// that each is read in the encoding its document declares.
std::string xmlBDeclaration(const xmlBContext* ctx);
