#include "engine/xml_snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/xml_tree.h"

namespace {

// Every node's three texts and child count in document order.
std::vector<std::string> Shape(const CXMLTreeNode* root) {
    std::vector<std::string> out;
    std::vector<const CXMLTreeNode*> work{root};
    while (!work.empty()) {
        const CXMLTreeNode* n = work.back();
        work.pop_back();
        out.push_back(XMLNodeName(n) + "|" + XMLNodeAttributes(n) + "|" + XMLNodeContent(n) + "|" +
                      std::to_string(n->GetNumChildren()));
        std::vector<const CXMLTreeNode*> children;
        for (const CXMLTreeNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
            children.push_back(c);
        work.insert(work.end(), children.rbegin(), children.rend());
    }
    return out;
}

TEST(XMLSnapshot, GivesBackAnEqualTreeEvenWhereADocumentCouldNot) {
    std::unique_ptr<CXMLTreeNode> root(NewNode("Template", nullptr, nullptr, nullptr));
    NewNode("Version", nullptr, "1.5", root.get());
    CXMLTreeNode* list = NewNode("ToolList", nullptr, nullptr, root.get());
    for (int i = 0; i < 200; ++i) {
        CXMLTreeNode* group = NewNode("Group", nullptr, nullptr, list);
        CXMLTreeNode* tool = NewNode("Tool", "", nullptr, group);
        NewStringNode("Text", ("caption " + std::to_string(i)).c_str(), tool);
        NewIntNode("Fontsize", i, tool);
    }
    // Texts no document carries: control characters, a stray byte, a long
    // text (lengths of several bytes), an empty element, entities.
    NewStringNode("Odd", "bell\x07 tab\t cr\r \xFF end", root.get());
    NewStringNode("Long", std::string(70000, 'x').c_str(), root.get());
    NewNode("Empty", nullptr, nullptr, root.get());
    NewNode("Amp", "a=\"&quot;q&quot;\"", "fish &amp; chips", root.get());

    std::unique_ptr<CXMLSnapshot> snapshot = CXMLSnapshot::Take(root.get());
    ASSERT_NE(snapshot, nullptr);
    std::unique_ptr<CXMLTreeNode> back(snapshot->Restore());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Shape(back.get()), Shape(root.get()));
    CXMLTree a(root.release()), b(back.release());
    EXPECT_EQ(XMLTreeText(a), XMLTreeText(b));
    // Compressed, repeated text packs small: far less than the written
    // document; it restores the same, and compressing again changes nothing.
    const std::size_t packed = snapshot->Bytes();
    ASSERT_TRUE(snapshot->Compress());
    EXPECT_LT(snapshot->Bytes() * 4, XMLTreeText(a).size());
    EXPECT_LT(snapshot->Bytes(), packed);
    ASSERT_TRUE(snapshot->Compress());
    // Each restore is a new tree.
    std::unique_ptr<CXMLTreeNode> again(snapshot->Restore());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Shape(again.get()), Shape(a.GetRoot()));
}

TEST(XMLSnapshot, DeepTreesAndSingleNodes) {
    std::unique_ptr<CXMLTreeNode> root(NewNode("a", nullptr, "x", nullptr));
    CXMLTreeNode* n = root.get();
    for (int i = 0; i < 100000; ++i)
        n = NewNode("a", nullptr, nullptr, n);
    std::unique_ptr<CXMLSnapshot> deep = CXMLSnapshot::Take(root.get());
    ASSERT_NE(deep, nullptr);
    std::unique_ptr<CXMLTreeNode> back(deep->Restore());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Shape(back.get()), Shape(root.get()));
    ASSERT_TRUE(deep->Compress());
    back.reset(deep->Restore());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Shape(back.get()), Shape(root.get()));

    std::unique_ptr<CXMLTreeNode> single(NewNode("only", nullptr, nullptr, nullptr));
    std::unique_ptr<CXMLTreeNode> singleBack(CXMLSnapshot::Take(single.get())->Restore());
    ASSERT_NE(singleBack, nullptr);
    EXPECT_EQ(Shape(singleBack.get()), Shape(single.get()));
    EXPECT_EQ(CXMLSnapshot::Take(nullptr), nullptr);
}

}  // namespace
