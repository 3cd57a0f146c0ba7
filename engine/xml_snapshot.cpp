/*
 * Copies a node tree to one byte string and back, for CXMLSnapshot. Take walks the tree twice
 * without recursion: once to add up the exact packed size, then to write each node in document
 * order. The two passes must visit the same nodes in the same order. Compress replaces the packed
 * bytes with a zlib stream and keeps the unpacked size. Restore needs that size to undo the
 * compression, then rebuilds the tree from the node records, using a stack of nodes still waiting
 * for children.
 */
#include "engine/xml_snapshot.h"

#include <zlib.h>

#include <new>
#include <string_view>
#include <vector>

namespace {

// The packed form, node by node in document order: the name, the attribute
// text and the content, each as a length (7 bits a byte, low bits first)
// and its bytes, then the number of children.
void PutNumber(std::string& out, std::size_t n) {
    // Seven bits per byte, high bit set on all but the last. For example, 300 (0x12C) is written
    // as 0xAC then 0x02.
    while (n >= 0x80) {
        out += static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    out += static_cast<char>(n);
}

// The bytes PutNumber writes for `n`.
std::size_t NumberBytes(std::size_t n) {
    // Mirrors PutNumber's loop so that Take's size pass matches the bytes written exactly. For
    // example, 127 takes 1 byte and 128 takes 2.
    std::size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

std::size_t TextBytes(const std::string& text) {
    return NumberBytes(text.size()) + text.size();
}

void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size());
    out += text;
}

// Advances `in` past the number. Fails when the input ends while the high bit is still set, or
// after ten bytes without an end.
bool GetNumber(std::string_view& in, std::size_t* n) {
    std::size_t value = 0;
    for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            *n = value;
            return true;
        }
    }
    return false;
}

bool GetText(std::string_view& in, std::string* text) {
    std::size_t size = 0;
    // A length claiming more bytes than remain is refused rather than cut short.
    if (!GetNumber(in, &size) || size > in.size())
        return false;
    text->assign(in.substr(0, size));
    in.remove_prefix(size);
    return true;
}

}  // namespace

std::unique_ptr<CXMLSnapshot> CXMLSnapshot::Take(const CXMLTreeNode* root) {
    if (root == nullptr)
        return nullptr;
    try {
        // Without recursion, so that a deep tree cannot exhaust the stack;
        // first the exact size, so that the packed copy is made at its size
        // in one allocation.
        std::size_t size = 0;
        std::vector<const CXMLTreeNode*> work{root};
        while (!work.empty()) {
            const CXMLTreeNode* n = work.back();
            work.pop_back();
            size += TextBytes(n->name_) + TextBytes(n->attributes_) + TextBytes(n->content_) +
                    NumberBytes(static_cast<std::size_t>(n->numChildren_));
            // Children are pushed last first so that the first child is popped next. This gives
            // document order, which Restore relies on to attach children in order.
            for (const CXMLTreeNode* c = n->lastChild_; c != nullptr; c = c->prevSibling_)
                work.push_back(c);
        }
        std::string raw;
        raw.reserve(size);
        work.assign(1, root);
        while (!work.empty()) {
            const CXMLTreeNode* n = work.back();
            work.pop_back();
            PutText(raw, n->name_);
            PutText(raw, n->attributes_);
            PutText(raw, n->content_);
            PutNumber(raw, static_cast<std::size_t>(n->numChildren_));
            for (const CXMLTreeNode* c = n->lastChild_; c != nullptr; c = c->prevSibling_)
                work.push_back(c);
        }
        std::unique_ptr<CXMLSnapshot> snapshot(new CXMLSnapshot);
        // Stored before any compression; Restore sizes its buffer with it and checks the inflated
        // size against it.
        snapshot->rawSize_ = raw.size();
        snapshot->packed_ = std::move(raw);
        return snapshot;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CXMLSnapshot::Compress() {
    if (compressed_)
        return true;
    try {
        std::string packed;
        // compressBound is zlib's worst-case output size, so compress2 cannot run out of room;
        // `size` then becomes the real length.
        uLongf size = compressBound(static_cast<uLong>(packed_.size()));
        packed.resize(size);
        // The fastest level: a snapshot is compressed at every change.
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(packed_.data()),
                      static_cast<uLong>(packed_.size()), Z_BEST_SPEED) != Z_OK) {
            return false;
        }
        // packed_ is replaced only after compress2 succeeds, so a failure leaves the packed copy
        // usable.
        packed.resize(size);
        packed.shrink_to_fit();
        packed_ = std::move(packed);
        compressed_ = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

CXMLTreeNode* CXMLSnapshot::Restore() const {
    try {
        std::string raw;
        if (compressed_) {
            raw.resize(rawSize_);
            uLongf size = static_cast<uLongf>(rawSize_);
            if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                           reinterpret_cast<const Bytef*>(packed_.data()),
                           static_cast<uLong>(packed_.size())) != Z_OK ||
                size != rawSize_) {
                return nullptr;
            }
        }
        // An uncompressed snapshot is read straight from packed_ with no copy.
        std::string_view in = compressed_ ? std::string_view(raw) : std::string_view(packed_);
        struct Open {
            CXMLTreeNode* node;
            std::size_t childrenLeft;
        };
        std::vector<Open> open;
        // Owns the partial tree, so returning on truncated data or bad_alloc deletes every node
        // already attached.
        std::unique_ptr<CXMLTreeNode> root;
        do {
            std::string name, attributes, content;
            std::size_t children = 0;
            if (!GetText(in, &name) || !GetText(in, &attributes) || !GetText(in, &content) ||
                !GetNumber(in, &children)) {
                return nullptr;
            }
            auto* node =
                new CXMLTreeNode(std::move(name), std::move(attributes), std::move(content));
            if (open.empty()) {
                root.reset(node);
            } else {
                open.back().node->AddChild(node);
                --open.back().childrenLeft;
            }
            // Example: a root with two leaf children. The root is pushed with 2 left. Each leaf is
            // attached, lowers that count and is popped at once, since it has 0 children. After
            // the second leaf, the root reaches 0 and is popped, which ends the loop.
            open.push_back({node, children});
            while (!open.empty() && open.back().childrenLeft == 0)
                open.pop_back();
        } while (!open.empty());
        return root.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
