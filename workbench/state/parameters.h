#pragma once
// The parameter fields of the current function and the pick fields, with the panel set-up
// rules that need no widget: the window asks these what to show and applies it to its controls.
#include "engine/pixel_array.h"
#include "workbench/catalogue/panel_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tl {

struct ParameterFields {
    int32_t CurrentFunctionId = 0;
    // False while a panel is being set up (and before the first set-up): previews do nothing.
    bool PanelReady = false;
    std::array<int32_t, 3> Params{};
    std::array<int32_t, 3> ParamOffset{};
    std::array<std::string, 3> ParamFormat{};
    int32_t LastParamIndex = 0;
    bool OptionFlag = false;
    std::array<int32_t, 2> Colours{}; // 0x00BBGGRR
    std::string Pattern;

    // The preview's slider prologue for one row: the slider value less the row's offset.
    void takeSliderValue(int32_t row, int32_t value);
};

struct PickFields {
    float PickX = 0.0f; // relative to the working picture
    float PickY = 0.0f;
    float PickPixelX = 0.0f; // in pixels of the preview boxes
    float PickPixelY = 0.0f;
    bool PickEnabled = false;
    int32_t MarkerColour = 0;
};

// SetupFunctionPanel's steps 2 and 4 on construction (picking off, PanelReady False) and its
// step 6 when it ends (PanelReady True), so every value change the set-up causes on the
// controls runs no preview. The window stops the marker timer and hides the frames itself.
class PanelSetupScope {
public:
    PanelSetupScope(ParameterFields& fields, PickFields& pick);
    ~PanelSetupScope();
    PanelSetupScope(const PanelSetupScope&) = delete;
    PanelSetupScope& operator=(const PanelSetupScope&) = delete;

private:
    ParameterFields& fields_;
};

// What SetupSlider shows on slider row `row`. Values that do not convert stay unset and the
// window leaves that property as it was.
struct SliderSetup {
    int32_t row = 0;
    std::string caption;   // lblFInfo(row)
    std::string factorTag; // the slider's tag: its factor as text
    std::optional<int32_t> minimum, maximum, value;
    // Top of each row frame within frFactors, in twips: rows 0 to `row`.
    std::array<int32_t, 3> rowTops{};
};

// SetupSlider: the fields' part (ParamFormat, ParamOffset, LastParamIndex) is done here, the
// rest is returned for the window. Rows outside 0 to 2 change nothing.
std::optional<SliderSetup> SetupSlider(ParameterFields& fields, int32_t row,
                                       const catalogue::SliderSpec& slider);

// Gives a slider exactly the set-up range and value. The slider refuses a minimum that is not
// below its current maximum and a maximum that is not above its current minimum, so when the
// new minimum is not below the current maximum the maximum goes first; the value comes last.
template <class Slider> void applySliderRange(Slider& slider, const SliderSetup& setup) {
    auto setMin = [&] {
        if (setup.minimum) slider.setMin(*setup.minimum);
    };
    auto setMax = [&] {
        if (setup.maximum) slider.setMax(*setup.maximum);
    };
    if (setup.minimum && *setup.minimum >= slider.Max()) {
        setMax();
        setMin();
    } else {
        setMin();
        setMax();
    }
    if (setup.value) slider.setValue(*setup.value);
}

// Top of slider row `row` within frFactors, in twips, when rows 0 to `lastRow` are shown.
int32_t sliderRowTop(int32_t row, int32_t lastRow);

// EnablePointPick: picking on at the picture's centre. The window starts the marker timer.
void EnablePointPick(PickFields& pick, int32_t PictureWidth, int32_t PictureHeight);

// The text of a slider row's value box: the slider value times the row's factor (the slider's
// tag read as a number) in the row's display format, "0" for a whole number or "0.00" for two
// decimals, rounded half to even. None when the tag is no number.
std::optional<std::string> valueBoxText(int32_t value, std::string_view factorTag,
                                        std::string_view format);

// A press or a left drag on either preview box at (X, Y) in pixels of the box: the point is
// clamped into the working picture, then becomes the pick point, relative to the picture
// (PickX, PickY) and in pixels (PickPixelX, PickPixelY). A picture without pixels changes
// nothing (false).
bool movePickPoint(PickFields& pick, float X, float Y, int32_t PictureWidth, int32_t PictureHeight);

struct PixelPoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
// The centre of the pick cross on a box of the given size: the pick point scaled to the box and
// rounded half to even.
std::optional<PixelPoint> pickMarkerCentre(const PickFields& pick, int32_t boxWidth,
                                           int32_t boxHeight);
// The cross's colour at the next blink: black after red, red after anything else.
constexpr int32_t nextMarkerColour(int32_t colour) {
    return colour == 255 ? 0 : 255;
}

// The colour (0x00BBGGRR) of the preview result at a point in pixels, rounded half to even;
// none outside the picture. Pick colours are read here, never from what the box shows, so the
// marker drawn over the preview cannot end up as the colour.
std::optional<int32_t> previewColourAt(const PixelArray& PreviewBits, double x, double y);

// SetupColours' new colour of Col(0): the preview result under the pick point.
std::optional<int32_t> colourUnderPickPoint(const PixelArray& PreviewBits, const PickFields& pick,
                                            int32_t PictureWidth, int32_t PictureHeight);

// ---- special frames ----
// Entering Swap RGB, Glass or Curtain takes the parameters from the frame's controls as they
// stand, so the preview always shows what the controls show.

// The source channel ticked in the red, green and blue columns (0 blue, 1 green, 2 red).
void enterSwapRgb(ParameterFields& fields, const std::array<int32_t, 3>& tickedChannels);

// The glass styles' names, in the order of their option buttons ("Slanting", "Vertical",
// "Horizontal", "Squary").
inline constexpr std::array<std::string_view, 4> kGlassPatterns = {"slanting", "vertical",
                                                                   "horizontal", "squary"};
// The variant list of a glass style: "Light", "Tight" for slanting, else "Large" first.
std::span<const std::string_view> glassVariants(int32_t style);

// The chosen style option and the variant combo's position (-1 when the combo is still empty:
// the window then fills it for that style and selects its first entry).
void enterGlass(ParameterFields& fields, int32_t style, int32_t variantPosition);

// The chosen curtain option: 0 "Horizontal", 1 "Vertical", 2 "Classy", 3 "Whity".
void enterCurtain(ParameterFields& fields, int32_t curtain);

} // namespace tl
