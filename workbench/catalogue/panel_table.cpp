/*
 * Holds one PanelSpec per FunctionId in a constexpr array indexed directly by the id, and answers
 * the window's two questions about a panel: which spec it gets and what header it shows. Ids 41 to
 * 58 and 60 to 69 hold a default PanelSpec with an empty header, no rows, no option, no colour
 * boxes, no pick and no frame, so their header comes from the selected tree node. Both functions
 * bounds-check through isFunctionId, so any id, even a negative one, yields a spec. The spec that
 * panelSpec returns lives in static storage, so its reference and string views stay valid for the
 * whole run.
 */
#include "workbench/catalogue/panel_table.h"

namespace tl::catalogue {
namespace {

using S = SliderSpec;
using O = OptionSpec;
using C = ColourBoxes;
using F = SpecialFrame;

// The "Clean back" option, ticked by default, shared by Bend (29), Fold (30), Rotate (31), Stretch
// (32) and Twirl (34).
constexpr O kCleanBack{"Clean back", true};

// clang-format off
constexpr std::array<PanelSpec, kFunctionIdCount> kPanels = {{
    /*  0 */ {"[Colorize]", {S{"Hue", 0, 100, 0}, S{"Saturation", 0, 100, 50}, S{"Luminosity", 0, 100, 100}}},
    /*  1 */ {"[Brightness]", {S{"Level", -100, 250, 0}}},
    /*  2 */ {"[Contrast]", {S{"Level", -100, 250, 0}}},
    /*  3 */ {"[Saturation]", {S{"Level", -100, 250, 0}}},
    /*  4 */ {"[Gamma correction]", {S{"Gamma", 0, 200, 100, true}}},
    /*  5 */ {"[Diffuse]", {S{"Horizontal range", 0, 50, 2}, S{"Vertical range", 0, 50, 2}}},
    /*  6 */ {"[Blur]", {S{"Level", 0, 2, 0}}},
    /*  7 */ {"[Halftone]", {S{"Radius", 1, 25, 1}, S{"Definition", 0, 100, 50}, S{"Intensity", 0, 100, 0}}},
    /*  8 */ {"[Pixelaze]", {S{"Pixel size", 1, 25, 2}}},
    /*  9 */ {"[Emboss]", {S{"Weight", 0, 50, 10}}},
    /* 10 */ {"[Engrave]", {S{"Weight", 0, 50, 10}}},
    /* 11 */ {"[Contour]", {S{"Weight", 0, 255, 255}}, {}, C::Col1Only},
    /* 12 */ {"[Sketch]", {S{"Weight", 0, 255, 255}}, O{"B/W", false}, C::Col1Only},
    /* 13 */ {"[Threshold]", {S{"Cut value", 0, 255, 128}}},
    /* 14 */ {"[Isolate]", {S{"Tolerance", 0, 200, 100}}, {}, C::Both, true},
    /* 15 */ {"[Reduction]", {S{"Level", 0, 255, 0}}},
    /* 16 */ {"[Replace]", {S{"Tolerance", 0, 200, 100}}, {}, C::Both, true},
    /* 17 */ {" [Replace Hue/Sat.]", {S{"Hue Tolerance", 0, 100, 50}, S{"Sat. Tolerance", 0, 100, 50}, S{"Apply Tolerance", 0, 200, 100}}, {}, C::Both, true},
    /* 18 */ {"[Replace Lum.]", {S{"Lum. Tolerance", 0, 100, 50}, S{"Apply Tolerance", 0, 200, 100}}, {}, C::Both, true},
    /* 19 */ {"[Sharpen]", {S{"Level", 0, 100, 0}}},
    /* 20 */ {"[Soften]", {S{"Level", 0, 100, 0}}},
    /* 21 */ {"[Shift]", {S{"Shift", -255, 255, 0}, S{"Tolerance", 0, 200, 100}}, {}, C::Col0Only, true},
    /* 22 */ {"[Hue rotation]", {S{"Offset", 0, 100, 0}, S{"Saturation", 0, 100, 100}}},
    /* 23 */ {"[Grey rotation]", {S{"Offset", 0, 100, 0}, S{"Steps", 0, 100, 25}}},
    /* 24 */ {"[Hue stretch]", {S{"Offset", 0, 100, 0}, S{"Saturation", 0, 100, 100}, S{"Stretch factor", 0, 100, 0}}},
    /* 25 */ {"[RGB levels]", {S{"Red", -255, 255, 0}, S{"Green", -255, 255, 0}, S{"Blue", -255, 255, 0}}},
    /* 26 */ {"[RGB banks]", {}, {}, C::None, false, F::Banks},
    /* 27 */ {"[Lens]", {S{"Diameter", 1, 100, 50}, S{"Magnify factor", 0, 100, 50}}, {}, C::None, true},
    /* 28 */ {"[Waves]", {S{"Frequency", 0, 100, 25}, S{"Amplitude", 1, 100, 25}, S{"Start degree", 0, 360, 0}}},
    /* 29 */ {"[Bend]", {S{"Radius factor", -200, 200, 0}}, kCleanBack},
    /* 30 */ {"[Fold]", {S{"Horizontal factor", -100, 100, 0}, S{"Vertical factor", -100, 100, 0}}, kCleanBack},
    /* 31 */ {"[Rotate]", {S{"Degrees", -180, 180, 0}}, kCleanBack},
    /* 32 */ {"[Stretch]", {S{"Horizontal factor", -100, 100, 0}, S{"Vertical factor", -100, 100, 0}}, kCleanBack},
    /* 33 */ {"[Tile]", {S{"Factor", 2, 50, 2}}},
    /* 34 */ {"[Twirl]", {S{"Level", -100, 100, 0}, S{"Offset degrees", -180, 180, 0}}, kCleanBack},
    /* 35 */ {"[Grid]", {S{"Horizontal step", 1, 250, 25}, S{"Vertical step", 1, 250, 25}, S{"Opacity", 0, 255, 128}}, O{"Force margins", true}, C::Col1Only},
    /* 36 */ {"[Light]", {S{"Extension", 1, 100, 50}, S{"Intensity", 0, 500, 250}, S{"Definition", 0, 100, 0}}, {}, C::None, true},
    /* 37 */ {"[Noise]", {S{"Intensity", 0, 100, 25}}, O{"Equalized", false}},
    /* 38 */ {"[Scanlines]", {S{"Opacity", 0, 255, 128}}},
    /* 39 */ {"[Behind Glass]", {}, {}, C::None, false, F::Glass},
    /* 40 */ {"[Behind Curtain]", {}, {}, C::None, false, F::Curtain},
    /* 41 to 58: the node's text in brackets, nothing else */
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    /* 59 */ {"[Resize]", {}, {}, C::None, false, F::Resize},
    /* 60 to 69: the node's text in brackets, nothing else */
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    /* 70 */ {"[Rotate Intelligently]", {}, {}, C::None, false, F::Rotate},
}};
// clang-format on

constexpr PanelSpec kNodeTextOnly{};

} // namespace

// isFunctionId guards the array index: ids below 0 or from 71 up get kNodeTextOnly, which is as
// empty as the table's blank rows. For example, panelSpec(71) returns kNodeTextOnly, while
// panelSpec(45) returns kPanels[45], a blank row from the table.
const PanelSpec& panelSpec(int32_t functionId) {
    return isFunctionId(functionId) ? kPanels[size_t(functionId)] : kNodeTextOnly;
}

std::string panelHeader(int32_t functionId, std::string_view selectedNodeText) {
    const std::string_view header = panelSpec(functionId).header;
    // A table header is returned verbatim and the node text is ignored. For example, id 8 shows
    // "[Pixelaze]" although its node reads "Pixelize", and id 17 keeps its leading blank.
    if (!header.empty()) return std::string(header);
    // The fallback applies to blank rows and out-of-range ids. For example, id 41 selected from
    // the node "Blue" gives "[Blue]", and an empty node text gives "[]".
    std::string text = "[";
    text += selectedNodeText;
    text += ']';
    return text;
}

} // namespace tl::catalogue
