#pragma once
// Colour models of the colour picker: HSB, CMYK, CIE XYZ and L*a*b*, hexadecimal text, and the
// small arithmetic and picture-size helpers its pictures and fields share.
#include "platform/core/picture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tl {

// Hue in degrees (0 <= hue < 360), saturation and brightness in percent.
struct HSBColor {
    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;
};

// CIE XYZ for the D65 white point.
struct XYZColor {
    double X = 0.0, Y = 0.0, Z = 0.0;
};

// CIE L*, with a* and b* each halved.
struct LabColor {
    double L = 0.0, a = 0.0, b = 0.0;
};

// Colours are 0x00BBGGRR; system colours are resolved first and a colour that cannot be
// translated counts as black.
uint32_t HSBToRGB(const HSBColor& hsb);
HSBColor RGBToHSB(uint32_t color);
// Cyan, magenta, yellow and black percentages in bytes 0, 1, 2 and 3.
uint32_t RGBToCMYK(uint32_t color);
XYZColor RGBToXYZ(uint32_t color);
double GammaExpand(double x);
LabColor XYZToLab(const XYZColor& xyz);
double CubeRoot(double x);

// The value in upper-case hexadecimal, zero-padded and cut to its last n characters.
std::string HexPad(int32_t value, int32_t n);
// The next multiple of 4 at or above n.
int32_t AlignDword(int32_t n);
double ClampValue(double value, double lo, double hi);
bool HSBEqual(const HSBColor& a, const HSBColor& b);
HSBColor MakeHSB(double hue, double saturation, double brightness);
int32_t MaxLong(int32_t a, int32_t b);
int32_t MinLong(int32_t a, int32_t b);
// 0..65535 to the signed 16-bit field that holds the same bits.
int16_t UShortToInteger(int32_t v);

// HIMETRIC units (hundredths of a millimetre) to screen pixels at 15 twips a pixel.
double HimetricToPixels(double value);
// True when both sides of a picture of the given HIMETRIC size lie within one pixel of w x h.
bool SizeMatchesHimetric(double himetricWidth, double himetricHeight, int32_t w, int32_t h);
// False for no picture.
bool PictureMatchesSize(const std::shared_ptr<const Picture>& pic, int32_t w, int32_t h);

} // namespace tl
