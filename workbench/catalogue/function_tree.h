#pragma once
// The function tree of step 2: four group nodes, each followed by its function nodes, in the
// order they are added. A node is known by its index (1-based position in that order); the
// index maps to a FunctionId, group nodes to none. Ids 13 and 63 have no node.
#include "workbench/catalogue/function_id.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tl::catalogue {

struct TreeNode {
    int32_t index;          // position in the order of addition, from 1
    std::string_view group; // the parent group's key; empty for a group node
    std::string_view text;  // the text the user sees (and the group's key for a group node)
    int32_t functionId;     // -1 for a group node

    constexpr bool isGroup() const { return group.empty(); }
};

constexpr int32_t kTreeNodeCount = 73;

// clang-format off
inline constexpr std::array<TreeNode, kTreeNodeCount> kFunctionTree = {{
    { 1, "",             "Adjustments",           -1},
    { 2, "Adjustments",  "Brightness",             1},
    { 3, "Adjustments",  "Contrast",               2},
    { 4, "Adjustments",  "Gamma Correction",       4},
    { 5, "Adjustments",  "Reduction (Level)",     15},
    { 6, "Adjustments",  "Flip Horizontally",     68},
    { 7, "Adjustments",  "Flip Vertically",       69},
    { 8, "Adjustments",  "Resize",                59},
    { 9, "Adjustments",  "Rotate",                31},
    {10, "Adjustments",  "Rotate Intelligently",  70},
    {11, "",             "Filters",               -1},
    {12, "Filters",      "Blur",                   6},
    {13, "Filters",      "Bump Mapping",          42},
    {14, "Filters",      "Contour",               11},
    {15, "Filters",      "Diffuse",                5},
    {16, "Filters",      "Dilate",                44},
    {17, "Filters",      "Edge Enhance",          45},
    {18, "Filters",      "Emboss",                 9},
    {19, "Filters",      "Engrave",               10},
    {20, "Filters",      "Equalize",              46},
    {21, "Filters",      "Erode",                 47},
    {22, "Filters",      "Halftone",               7},
    {23, "Filters",      "Negative",              51},
    {24, "Filters",      "Noise",                 37},
    {25, "Filters",      "Pixelize",               8},
    {26, "Filters",      "Painting",              54},
    {27, "Filters",      "Relief",                58},
    {28, "Filters",      "Saturation",             3},
    {29, "Filters",      "Sharpen",               19},
    {30, "Filters",      "Soften",                20},
    {31, "",             "Colors",                -1},
    {32, "Colors",       "Blue",                  41},
    {33, "Colors",       "Green",                 48},
    {34, "Colors",       "Colorize",               0},
    {35, "Colors",       "Isolate",               14},
    {36, "Colors",       "Hue Rotation",          22},
    {37, "Colors",       "Hue Stretch",           24},
    {38, "Colors",       "Grey Rotation",         23},
    {39, "Colors",       "Greyscale",             49},
    {40, "Colors",       "Magenta",               50},
    {41, "Colors",       "Retro",                 60},
    {42, "Colors",       "Orange",                53},
    {43, "Colors",       "Old Photo",             52},
    {44, "Colors",       "Photocop",              55},
    {45, "Colors",       "Purple",                56},
    {46, "Colors",       "Red",                   57},
    {47, "Colors",       "Replace Colors",        16},
    {48, "Colors",       "Replace Hue & Stretch", 17},
    {49, "Colors",       "Replace Luminous",      18},
    {50, "Colors",       "Swap RGB",              26},
    {51, "Colors",       "Sepiatone",             61},
    {52, "Colors",       "Spotted",               62},
    {53, "Colors",       "Thermique",             64},
    {54, "Colors",       "Tweak RGB",             25},
    {55, "Colors",       "X -Black",              66},
    {56, "Colors",       "Yellow",                67},
    {57, "Colors",       "Shift",                 21},
    {58, "Colors",       "Sketch",                12},
    {59, "Colors",       "Wet Paper",             65},
    {60, "Colors",       "Cyan",                  43},
    {61, "",             "Deformations",          -1},
    {62, "Deformations", "Bend",                  29},
    {63, "Deformations", "Curtain",               40},
    {64, "Deformations", "Flare",                 36},
    {65, "Deformations", "Fold",                  30},
    {66, "Deformations", "Glass",                 39},
    {67, "Deformations", "Grid",                  35},
    {68, "Deformations", "Lens",                  27},
    {69, "Deformations", "Scanliness",            38},
    {70, "Deformations", "Stretch",               32},
    {71, "Deformations", "Tile",                  33},
    {72, "Deformations", "Twirl",                 34},
    {73, "Deformations", "Waves",                 28},
}};
// clang-format on

// The group nodes, in order; the main window expands them once the tree is filled.
inline constexpr std::array<int32_t, 4> kGroupNodeIndexes = {1, 11, 31, 61};

// The node of an index, or nullptr outside 1 to 73.
constexpr const TreeNode* treeNode(int32_t index) {
    if (index < 1 || index > kTreeNodeCount) return nullptr;
    return &kFunctionTree[size_t(index - 1)];
}

// The FunctionId a node selects; none for a group node or an index without a node.
constexpr std::optional<int32_t> nodeFunctionId(int32_t index) {
    const TreeNode* node = treeNode(index);
    if (!node || node->isGroup()) return std::nullopt;
    return node->functionId;
}

// SelectFunctionNode's lookup: the id of the node, or the current id when the index has none.
// The caller stores it in CurrentFunctionId, then sets the panel up and previews, as after any
// click on a function node.
constexpr int32_t selectFunctionNode(int32_t index, int32_t currentFunctionId) {
    return nodeFunctionId(index).value_or(currentFunctionId);
}

} // namespace tl::catalogue
