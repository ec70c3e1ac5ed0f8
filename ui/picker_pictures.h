#pragma once
// The colour picker's two pictures for the current mode: the square (two components across its
// axes) and the bar (the third component). Each mode caches its last pictures and draws a
// picture again only when something it shows has changed. Squares are drawn pixel by pixel in
// integer arithmetic or, on an accelerated display without web colours, as gradient strips;
// bars always pixel by pixel.
#include "platform/qt/picture_qt.h"
#include "ui/colour_models.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tl {

enum PickerMode : int32_t {
    PickerHue = 0,
    PickerSaturation = 1,
    PickerBrightness = 2,
    PickerRed = 3,
    PickerGreen = 4,
    PickerBlue = 5
};

// Red, green, blue and the fourth byte of a colour.
using ColorBytes = std::array<uint8_t, 4>;

struct PickerCache {
    PicturePtr square;
    PicturePtr bar;
    bool webSafe = false;
    ColorBytes rgbKey{};
    HSBColor hsbKey{};
};

// t(i) = ((i + 25) \ 51) x 51: each channel snapped to the nearest of the six web levels.
std::array<uint8_t, 256> makeWebSafeTable();

// What the pictures read from the picker window, and the pictures they leave there.
struct PickerState {
    int32_t pickerWidth = 216; // a multiple of 6
    int32_t sectorWidth = 36;  // pickerWidth \ 6
    int32_t pickerHeight = 250;
    int32_t barHeight = 250;
    bool webSafe = false;
    bool accelerate = false;
    std::array<uint8_t, 256> webSafeTable = makeWebSafeTable();
    std::array<PickerCache, 6> pickerCaches{};
    PicturePtr squarePicture;
    PicturePtr barPicture;
};

constexpr int32_t kBarWidth = 16;

// Bring the mode's cache up to date and make its pictures the current ones.
void PreparePickersHue(PickerState& st, const HSBColor& hsb, bool webSafe);
void PreparePickersSaturation(PickerState& st, const HSBColor& hsb, bool webSafe);
void PreparePickersBrightness(PickerState& st, const HSBColor& hsb, bool webSafe);
void PreparePickersRed(PickerState& st, const ColorBytes& color, bool webSafe);
void PreparePickersGreen(PickerState& st, const ColorBytes& color, bool webSafe);
void PreparePickersBlue(PickerState& st, const ColorBytes& color, bool webSafe);

// Squares, pixel by pixel. Sizes that would divide by zero (a width below 6, a height below 2)
// give no picture.
PicturePtr RenderHueRectPixels(const PickerState& st, const HSBColor& hsb);
PicturePtr RenderSaturationRectPixels(const PickerState& st, double saturation);
PicturePtr RenderBrightnessRectPixels(const PickerState& st, double brightness);
// channel: 0 red, 1 green, 2 blue.
PicturePtr RenderRgbRectPixels(const PickerState& st, int32_t value, int32_t channel);

// Bars, 16 pixels wide and barHeight tall; no picture for a bar height below 2.
PicturePtr RenderHueBar(const PickerState& st);
PicturePtr RenderSaturationBar(const PickerState& st, double hue, double brightness);
PicturePtr RenderBrightnessBar(const PickerState& st, double hue, double saturation);
PicturePtr RenderRgbBar(const PickerState& st, int32_t channel);

// Squares as gradient strips.
PicturePtr RenderHueRectGradient(const PickerState& st, const HSBColor& hsb);
PicturePtr RenderSaturationRectGradient(const PickerState& st, double saturation);
PicturePtr RenderBrightnessRectGradient(const PickerState& st, double brightness);
PicturePtr RenderRgbRectGradient(const PickerState& st, int32_t value, int32_t channel);

// 24-bit bottom-up buffers (rows padded to 4 bytes) to pictures of the square's and the bar's
// size; no picture when the buffer is short.
PicturePtr RectBitsToPicture(const PickerState& st, const std::vector<uint8_t>& bits);
PicturePtr BarBitsToPicture(const PickerState& st, const std::vector<uint8_t>& bits);

} // namespace tl
