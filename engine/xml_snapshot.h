// A compact, exact copy of an XML tree: every node's name, attribute text and
// content with the shape of the tree, packed into one byte string and
// compressed. It takes a small fraction of the memory of the tree it copies
// (the undo history keeps a hundred of them) and gives back a tree equal to
// the original in every text, including any a document could not carry.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/xml_tree.h"

class CXMLSnapshot {
  public:
    // A copy of the subtree of `root`; null for a null root or when memory
    // runs out.
    static std::unique_ptr<CXMLSnapshot> Take(const CXMLTreeNode* root);

    // A new tree equal to the one taken; the caller owns it. Null when
    // memory runs out.
    CXMLTreeNode* Restore() const;

    // The bytes the snapshot holds.
    std::size_t Bytes() const { return packed_.capacity(); }

  private:
    CXMLSnapshot() = default;
    std::string packed_;       // compressed
    std::size_t rawSize_ = 0;  // before compression
};
