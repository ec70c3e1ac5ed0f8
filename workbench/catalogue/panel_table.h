#pragma once
// The parameter panel of every FunctionId: its header, up to three slider rows, an option, the
// colour boxes, the pick point, or one of the five special frames. One row per id; the window
// builds the panel from it (workbench/state/parameters.h holds the set-up rules).
#include "workbench/catalogue/function_id.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tl::catalogue {

// One slider row: caption, range and default; every row of the table has factor 1 and the
// display format "0", and only Gamma is centred (its value less half the maximum).
struct SliderSpec {
    std::string_view caption; // empty: no such row
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0;
    bool centred = false;
    float factor = 1.0f;
    std::string_view format = "0";
};

struct OptionSpec {
    std::string_view caption; // empty: the option check box stays hidden
    bool ticked = false;
};

// Which colour boxes show; SetupColours runs only when some do.
enum class ColourBoxes { None, Col0Only, Col1Only, Both };

enum class SpecialFrame { None, Banks, Glass, Curtain, Resize, Rotate };

struct PanelSpec {
    // Empty: "[" + the selected tree node's text + "]".
    std::string_view header;
    std::array<SliderSpec, 3> rows{};
    OptionSpec option{};
    ColourBoxes colours = ColourBoxes::None;
    bool pick = false; // EnablePointPick
    SpecialFrame frame = SpecialFrame::None;

    constexpr int32_t rowCount() const {
        int32_t n = 0;
        while (n < 3 && !rows[size_t(n)].caption.empty()) ++n;
        return n;
    }
};

// The panel of an id; any number outside the table gets the node-text header and nothing else.
const PanelSpec& panelSpec(int32_t functionId);

// The header text of an id, given the text of the tree node that was selected.
std::string panelHeader(int32_t functionId, std::string_view selectedNodeText);

// SetupColours' argument: the box to hide (0 or 1), -1 for none.
constexpr int16_t hiddenColourBox(ColourBoxes boxes) {
    return boxes == ColourBoxes::Col1Only ? 0 : boxes == ColourBoxes::Col0Only ? 1 : -1;
}

} // namespace tl::catalogue
