/*
 * Maps between pointer positions on the colour picker and colours, in both directions. A pick
 * scales the pointer offset to the component's range with scaled(), so the first pixel gives 0 and
 * the last the maximum. Vertical values are subtracted from the maximum so that the top row stands
 * for the largest value. HSB modes change the HSB values and derive the colour through HSBToRGB;
 * RGB modes replace bytes taken from colorBytes and set hue to -1. markerPlace runs the other way
 * with integer division, and markerColor picks a contrasting marker.
 */
#include "ui/picker_mapping.h"

#include "platform/core/numeric.h"
#include "platform/qt/colors.h"

#include <cmath>

namespace tl {
namespace {

// A channel value from the bar or the square, already clamped to 0..255.
int32_t channel(double v) {
    // A failed conversion gives 0; callers pass values already clamped by scaled().
    return toInt16(v).value_or(0);
}

// v = ClampValue(offset x K / (size - 1), 0, K), left to right, unrounded.
double scaled(double offset, int32_t k, int32_t size) {
    // Dividing by size - 1 maps the last pixel to k: offset 50 on a 101-pixel side with k 100
    // gives 50, and offsets outside the side clamp to 0 or k.
    return ClampValue(offset * k / double(size - 1), 0.0, double(k));
}

// Rejects sides under 2, which would make size - 1 zero or negative in scaled(), and non-finite
// offsets.
bool usable(double offset, int32_t size) {
    return size >= 2 && std::isfinite(offset);
}

int32_t whole(double x) {
    return toInt32(x).value_or(0);
}

} // namespace

// Byte 0 is red, byte 1 green, byte 2 blue, as in 0x00BBGGRR.
std::array<int32_t, 3> colorBytes(uint32_t color) {
    const uint32_t c = translateColor(color).value_or(color);
    return {int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF)};
}

// Example: rgbColor(255, 128, 0) gives 0x0080FF; a byte above 255 would carry into the next
// channel.
uint32_t rgbColor(int32_t r, int32_t g, int32_t b) {
    return uint32_t(r) + 256u * uint32_t(g) + 65536u * uint32_t(b);
}

int32_t barMaximum(PickerMode mode) {
    switch (mode) {
    case PickerHue:
        return 359;
    case PickerSaturation:
    case PickerBrightness:
        return 100;
    default:
        return 255;
    }
}

double barValue(PickerMode mode, double py, int32_t barHeight) {
    return scaled(py, barMaximum(mode), barHeight);
}

PickedColor pickOnBar(PickerMode mode, double py, int32_t barHeight, uint32_t color,
                      const HSBColor& hsb) {
    // Starting from the inputs makes an unusable offset return them unchanged.
    PickedColor out{color, hsb};
    if (!usable(py, barHeight)) return out;
    const double v = barValue(mode, py, barHeight);
    const auto [r, g, b] = colorBytes(color);
    switch (mode) {
    case PickerHue:
        // On a 360-row bar, row 0 gives hue 359 and row 359 gives hue 0.
        out.hsb.hue = 359.0 - v;
        out.color = HSBToRGB(out.hsb);
        break;
    case PickerSaturation:
        out.hsb.saturation = 100.0 - v;
        out.color = HSBToRGB(out.hsb);
        break;
    case PickerBrightness:
        out.hsb.brightness = 100.0 - v;
        out.color = HSBToRGB(out.hsb);
        break;
    case PickerRed:
        out.hsb.hue = -1;
        out.color = rgbColor(channel(255.0 - v), g, b);
        break;
    case PickerGreen:
        out.hsb.hue = -1;
        out.color = rgbColor(r, channel(255.0 - v), b);
        break;
    case PickerBlue:
        out.hsb.hue = -1;
        out.color = rgbColor(r, g, channel(255.0 - v));
        break;
    }
    return out;
}

PickedColor pickOnSquare(PickerMode mode, double px, double py, int32_t width, int32_t height,
                         uint32_t color, const HSBColor& hsb) {
    PickedColor out{color, hsb};
    if (!usable(px, width) || !usable(py, height)) return out;
    const auto [r, g, b] = colorBytes(color);
    switch (mode) {
    case PickerHue: {
        const double s = scaled(px, 100, width);
        const double v = scaled(py, 100, height);
        out.hsb.saturation = s;
        out.hsb.brightness = 100.0 - v;
        out.color = HSBToRGB(out.hsb);
        break;
    }
    case PickerSaturation: {
        const double h = scaled(px, 359, width);
        const double v = scaled(py, 100, height);
        out.hsb.hue = h;
        out.hsb.brightness = 100.0 - v;
        out.color = HSBToRGB(out.hsb);
        break;
    }
    case PickerBrightness: {
        const double h = scaled(px, 359, width);
        const double s = scaled(py, 100, height);
        out.hsb.hue = h;
        out.hsb.saturation = 100.0 - s;
        out.color = HSBToRGB(out.hsb);
        break;
    }
    // The mode's own channel keeps its byte; the other two take x rising rightwards and y rising
    // upwards, in red, green, blue order.
    default: {
        const int32_t vx = channel(scaled(px, 255, width));
        const int32_t vy = channel(255.0 - scaled(py, 255, height));
        out.hsb.hue = -1;
        if (mode == PickerRed) out.color = rgbColor(r, vx, vy);
        if (mode == PickerGreen) out.color = rgbColor(vx, g, vy);
        if (mode == PickerBlue) out.color = rgbColor(vx, vy, b);
        break;
    }
    }
    return out;
}

MarkerPlace markerPlace(PickerMode mode, const PickerGeometry& g, const HSBColor& hsb,
                        uint32_t color) {
    const double L = g.left, T = g.top, BT = g.barTop;
    const int32_t W = g.width, H = g.height, BH = g.barHeight;
    // The HSB rows round their products half to even before the integer division.
    const auto part = [](double product, int32_t divisor) { return whole(product) / divisor; };
    const auto [R, G, B] = colorBytes(color);
    MarkerPlace m;
    switch (mode) {
    case PickerHue:
        m.cx = whole(L + part(double(W - 1) * hsb.saturation, 100));
        m.cy = whole(T + part((100.0 - hsb.brightness) * (H - 1), 100));
        // The bar marker's top row sits 3 rows above the row of the value.
        m.by = whole(BT + part((359.0 - hsb.hue) * (BH - 1), 359) - 3);
        break;
    case PickerSaturation:
        m.cx = whole(L + part(double(W - 1) * hsb.hue, 359));
        m.cy = whole(T + part((100.0 - hsb.brightness) * (H - 1), 100));
        m.by = whole(BT + part((100.0 - hsb.saturation) * (BH - 1), 100) - 3);
        break;
    case PickerBrightness:
        m.cx = whole(L + part(double(W - 1) * hsb.hue, 359));
        m.cy = whole(T + part((100.0 - hsb.saturation) * (H - 1), 100));
        m.by = whole(BT + part((100.0 - hsb.brightness) * (BH - 1), 100) - 3);
        break;
    case PickerRed:
        m.cx = whole(L + (G * (W - 1)) / 255);
        m.cy = whole(T + ((255 - B) * (H - 1)) / 255);
        m.by = whole(BT + ((255 - R) * (BH - 1)) / 255 - 3);
        break;
    case PickerGreen:
        m.cx = whole(L + (R * (W - 1)) / 255);
        m.cy = whole(T + ((255 - B) * (H - 1)) / 255);
        m.by = whole(BT + ((255 - G) * (BH - 1)) / 255 - 3);
        break;
    case PickerBlue:
        m.cx = whole(L + (R * (W - 1)) / 255);
        m.cy = whole(T + ((255 - G) * (H - 1)) / 255);
        m.by = whole(BT + ((255 - B) * (BH - 1)) / 255 - 3);
        break;
    }
    return m;
}

uint32_t markerColor(uint32_t color) {
    const auto [r, g, b] = colorBytes(color);
    // Rec. 601 luma weights: pure blue gives 29.07, so its marker is white (0xFFFFFF); pure yellow
    // gives 225.9, so black.
    const double luminance = 0.299 * r + 0.587 * g + 0.114 * b;
    return luminance <= 127.0 ? 0xFFFFFFu : 0u;
}

} // namespace tl
