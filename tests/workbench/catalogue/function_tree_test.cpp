// The function tree: groups, order, the node-to-id map and SelectFunctionNode's lookup.
#include "workbench/catalogue/function_tree.h"

#include <gtest/gtest.h>
#include <set>

namespace tl::catalogue {
namespace {

TEST(FunctionTree, FourGroupsInOrderEachFollowedByItsFunctions) {
    // The 73 nodes are the 4 groups checked below plus the 69 function nodes counted in the next
    // test.
    ASSERT_EQ(kFunctionTree.size(), 73u);
    // Tree indices start at 1; the groups sit at 1, 11, 31 and 61.
    const std::pair<int32_t, const char*> groups[] = {
        {1, "Adjustments"}, {11, "Filters"}, {31, "Colors"}, {61, "Deformations"}};
    for (const auto& [index, text] : groups) {
        ASSERT_TRUE(treeNode(index)->isGroup()) << index;
        EXPECT_EQ(treeNode(index)->text, text);
        // Group nodes map to no function id, which is why selectFunctionNode keeps the current id
        // for them.
        EXPECT_EQ(nodeFunctionId(index), std::nullopt);
    }
    // group holds the text of the latest group node. Every function node must name it, so each
    // group header must come before its functions. Index 1 is a group, so group is set before the
    // first function node.
    std::string_view group;
    int groupCount = 0;
    for (int32_t i = 1; i <= kTreeNodeCount; ++i) {
        const TreeNode& n = *treeNode(i);
        EXPECT_EQ(n.index, i);
        if (n.isGroup()) {
            group = n.text;
            ++groupCount;
        } else {
            EXPECT_EQ(n.group, group) << n.text;
        }
    }
    EXPECT_EQ(groupCount, 4);
}

TEST(FunctionTree, EveryIdButThirteenAndSixtyThreeHasExactlyOneNode) {
    // A multiset counts duplicates, so an id listed on two nodes would count 2 and fail below.
    std::multiset<int32_t> ids;
    for (const TreeNode& n : kFunctionTree)
        if (!n.isGroup()) ids.insert(n.functionId);
    EXPECT_EQ(ids.size(), 69u);
    for (int32_t id = 0; id < kFunctionIdCount; ++id)
        EXPECT_EQ(ids.count(id), id == 13 || id == 63 ? 0u : 1u) << id;
}

TEST(FunctionTree, NodesSelectTheirIdsAsListed) {
    struct Case {
        int32_t node;
        const char* text;
        int32_t id;
    };
    // Node numbers are tree indices, not ids: node 25 "Pixelize" selects id 8, while node 8
    // "Resize" selects id 59. Texts such as "Scanliness" and "X -Black" are checked exactly as
    // spelled.
    const Case cases[] = {
        {2, "Brightness", 1},     {8, "Resize", 59},   {10, "Rotate Intelligently", 70},
        {13, "Bump Mapping", 42}, {25, "Pixelize", 8}, {26, "Painting", 54},
        {41, "Retro", 60},        {42, "Orange", 53},  {48, "Replace Hue & Stretch", 17},
        {55, "X -Black", 66},     {60, "Cyan", 43},    {64, "Flare", 36},
        {69, "Scanliness", 38},   {73, "Waves", 28},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(treeNode(c.node)->text, c.text);
        EXPECT_EQ(nodeFunctionId(c.node), c.id) << c.text;
    }
}

TEST(FunctionTree, SelectFunctionNodeKeepsTheCurrentIdForIndexesWithoutAFunction) {
    // The node alone decides the result: node 69 gives 38 whatever the current id, and node 64
    // gives 36.
    EXPECT_EQ(selectFunctionNode(69, 5), 38);
    EXPECT_EQ(selectFunctionNode(64, 38), 36);
    // Out-of-range indices (-1, 0, 74, 32767) and the four group indices return the current id
    // unchanged, even 63, which has no node.
    for (int32_t index : {-1, 0, 1, 11, 31, 61, 74, 32767}) {
        EXPECT_EQ(selectFunctionNode(index, 5), 5) << index;
        EXPECT_EQ(selectFunctionNode(index, 63), 63) << index;
    }
}

} // namespace
} // namespace tl::catalogue
