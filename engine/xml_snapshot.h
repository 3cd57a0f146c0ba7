// A compact, exact copy of an XML tree: every node's name, attribute text and
// content with the shape of the tree, packed into one byte string and
// (Compress) compressed. It takes a small fraction of the memory of the tree it copies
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
    // runs out. It is packed but not yet compressed: Compress does that, so
    // that a history compresses a state only once a newer one is taken (an
    // open, which takes the first state, then pays no compression).
    static std::unique_ptr<CXMLSnapshot> Take(const CXMLTreeNode* root);

    // Compresses the packed copy (once; later calls do nothing). False when
    // memory runs out; the snapshot then stays as it was, whole.
    bool Compress();

    // A new tree equal to the one taken; the caller owns it. Null when
    // memory runs out.
    CXMLTreeNode* Restore() const;

    // The bytes the snapshot holds.
    std::size_t Bytes() const { return packed_.capacity(); }

  private:
    CXMLSnapshot() = default;
    std::string packed_;       // packed, compressed once `compressed_`
    std::size_t rawSize_ = 0;  // before compression
    bool compressed_ = false;
};
