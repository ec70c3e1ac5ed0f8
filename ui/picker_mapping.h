#pragma once
// The colour picker's two pickers read in both directions: a pointer position on the bar or the
// square becomes a colour, and the current colour becomes the place of the markers. Pure
// functions of the mode, the point and the picker's state, so the window only applies them.
#include "ui/colour_models.h"
#include "ui/picker_pictures.h"

#include <array>
#include <cstdint>

namespace tl {

// A colour and its HSB values after a pointer position was applied. A hue below 0 marks the HSB
// values stale: setting the colour recomputes them from the RGB value.
struct PickedColor {
    uint32_t color = 0; // 0x00BBGGRR
    HSBColor hsb;
};

// The red, green and blue of a colour, system colours resolved; a value that cannot be
// translated is taken as it stands.
std::array<int32_t, 3> colorBytes(uint32_t color);
// r + 256 g + 65536 b.
uint32_t rgbColor(int32_t r, int32_t g, int32_t b);

// The largest value of the bar's component: 359 for hue, 100 for saturation and brightness,
// 255 for the three channels.
int32_t barMaximum(PickerMode mode);

// The pointer's offset py (pixels from the bar's top, unrounded, possibly outside the bar) as
// the bar's value counted from its top: 0 on the top row, the maximum on the bottom row.
double barValue(PickerMode mode, double py, int32_t barHeight);

// The colour a press or drag at offset py on the bar sets, from the current colour and HSB
// values. A bar shorter than 2 rows picks nothing: the input comes back unchanged.
PickedColor pickOnBar(PickerMode mode, double py, int32_t barHeight, uint32_t color,
                      const HSBColor& hsb);

// The same for the square at offset (px, py); a square narrower or lower than 2 pixels picks
// nothing.
PickedColor pickOnSquare(PickerMode mode, double px, double py, int32_t width, int32_t height,
                         uint32_t color, const HSBColor& hsb);

// Where the square and the bar stand on the window, in its pixels.
struct PickerGeometry {
    double left = 0, top = 0; // the square's top-left corner
    double barTop = 0;
    int32_t width = 0, height = 0, barHeight = 0;
};

// The centre of the circles on the square and the top row of the bar marker.
struct MarkerPlace {
    int32_t cx = 0, cy = 0, by = 0;
};

MarkerPlace markerPlace(PickerMode mode, const PickerGeometry& g, const HSBColor& hsb,
                        uint32_t color);

// The marker's colour over a colour: white over dark colours (luminance 127 or less), black
// over light ones.
uint32_t markerColor(uint32_t color);

} // namespace tl
