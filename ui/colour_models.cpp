/*
 * Converts colours packed as 0x00BBGGRR into the picker's other models and back, plus small
 * arithmetic and picture-size helpers. bytesOf resolves a colour and splits it into channel
 * integers; RGBToHSB, RGBToCMYK and RGBToXYZ all start from it, so system colours are resolved and
 * untranslatable ones read as black. HSBToRGB goes the other way and packs its bytes by hand.
 * XYZToLab takes RGBToXYZ's result, so L*a*b* is reached in two steps.
 */
#include "ui/colour_models.h"

#include "platform/core/numeric.h"
#include "platform/qt/colors.h"
#include "platform/qt/picture_qt.h"

#include <cmath>
#include <cstdio>

namespace tl {
namespace {

struct Rgb {
    int32_t r, g, b;
};

// Red is the low byte, then green, then blue; byte 3 is dropped.
Rgb bytesOf(uint32_t color) {
    const uint32_t c = translateColorOrBlack(color);
    return {int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF)};
}

} // namespace

uint32_t HSBToRGB(const HSBColor& hsb) {
    uint32_t red = 0, green = 0, blue = 0;
    // With no saturation the hue is never read, so even a non-finite hue gives a grey; brightness
    // 100 gives 255 in all three channels.
    if (hsb.saturation <= 0.0) {
        const uint32_t g = clampByte(hsb.brightness * 255.0 / 100.0);
        red = green = blue = g;
    } else {
        double hue = hsb.hue;
        // Only a saturated colour reaches this check, and a NaN or infinite hue gives black.
        if (!std::isfinite(hue)) return 0;
        // A hue of a full turn or more (or below 0) names the same colour as its remainder.
        if (hue >= 360.0 || hue < 0.0) {
            hue = std::fmod(hue, 360.0);
            // fmod keeps the sign of the dividend, so -30 becomes -30 and then 330.
            if (hue < 0.0) hue += 360.0;
            // A tiny negative remainder plus 360 can round to exactly 360; it is folded to 0 so
            // the sector index below stays in 0..5.
            if (hue >= 360.0) hue = 0.0;
        }
        const double h = hue / 60.0;
        const double v = hsb.brightness / 100.0;
        const double s = hsb.saturation / 100.0;
        // i is the 60-degree sector and f the fraction within it; hue 90 gives h 1.5, i 1 and f
        // 0.5, so case 1 with s = v = 1 yields r 0.5, g 1, b 0.
        const double i = std::floor(h);
        const double f = h - i;
        const double p = (1.0 - s) * v;
        const double q = (1.0 - s * f) * v;
        const double t = (1.0 - (1.0 - f) * s) * v;
        double cr = 0, cg = 0, cb = 0;
        switch (int(i)) {
        case 0:
            cr = v, cg = t, cb = p;
            break;
        case 1:
            cr = q, cg = v, cb = p;
            break;
        case 2:
            cr = p, cg = v, cb = t;
            break;
        case 3:
            cr = p, cg = q, cb = v;
            break;
        case 4:
            cr = t, cg = p, cb = v;
            break;
        // Sector 5 lands here; the normalisation above keeps h below 6.
        default:
            cr = v, cg = p, cb = q;
            break;
        }
        red = clampByte(cr * 255.0);
        green = clampByte(cg * 255.0);
        blue = clampByte(cb * 255.0);
    }
    return red + green * 256u + blue * 65536u;
}

HSBColor RGBToHSB(uint32_t color) {
    const Rgb c = bytesOf(color);
    const int32_t mx = std::max({c.r, c.g, c.b});
    const int32_t mn = std::min({c.r, c.g, c.b});
    const int32_t d = mx - mn;
    HSBColor out;
    // Brightness comes from the largest channel; black leaves saturation and hue at 0, and a grey
    // (d 0) leaves hue at 0.
    out.brightness = double(mx * 100) / 255.0;
    if (mx > 0) {
        out.saturation = double(d) / double(mx) * 100.0;
        if (d > 0) {
            double h;
            // Red is tested first, so a tie for the maximum takes red's formula; pure blue
            // (0,0,255) reaches the last branch with h 4, hue 240.
            if (c.r == mx)
                h = double(c.g - c.b) / double(d);
            else if (c.g == mx)
                h = double(c.b - c.r) / double(d) + 2.0;
            else
                h = double(c.r - c.g) / double(d) + 4.0;
            out.hue = h * 60.0;
            // A red maximum with blue above green gives a negative h: (255,0,128) gives about
            // -30.1, stored as 329.9.
            if (out.hue < 0.0) out.hue += 360.0;
        }
    }
    return out;
}

uint32_t RGBToCMYK(uint32_t color) {
    const Rgb c = bytesOf(color);
    // Integer division truncates: red 128 gives 127*100/255 = 49 percent cyan.
    const int32_t cy = ((255 - c.r) * 100) / 255;
    const int32_t ma = ((255 - c.g) * 100) / 255;
    const int32_t ye = ((255 - c.b) * 100) / 255;
    // The smallest of the three becomes black and is taken from each, so at least one of cyan,
    // magenta and yellow is 0.
    const int32_t k = MinLong(MinLong(cy, ma), ye);
    return uint32_t(cy - k) | (uint32_t(ma - k) << 8) | (uint32_t(ye - k) << 16) |
           (uint32_t(k) << 24);
}

double GammaExpand(double x) {
    // A plain power of about 2.22 with no linear part near zero.
    return std::pow(x, 1.0 / 0.45);
}

XYZColor RGBToXYZ(uint32_t color) {
    const Rgb c = bytesOf(color);
    const double r = GammaExpand(c.r / 255.0);
    const double g = GammaExpand(c.g / 255.0);
    const double b = GammaExpand(c.b / 255.0);
    XYZColor out;
    out.X = 0.412453 * r + 0.35758 * g + 0.180423 * b;
    out.Y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
    out.Z = 0.019334 * r + 0.119193 * g + 0.950227 * b;
    return out;
}

double CubeRoot(double x) {
    return std::pow(x, 1.0 / 3.0);
}

LabColor XYZToLab(const XYZColor& xyz) {
    // Each component is divided by its white-point value before the cube root.
    const double fx = CubeRoot(xyz.X / 0.950456);
    const double fy = CubeRoot(xyz.Y / 1.0);
    const double fz = CubeRoot(xyz.Z / 1.088754);
    LabColor out;
    // Below 0.008856 L* uses the linear term 903.3*Y instead of the cube root.
    out.L = xyz.Y < 0.008856 ? 903.3 * xyz.Y : 116.0 * fy - 16.0;
    out.a = (fx - fy) * 500.0 / 2.0;
    out.b = (fy - fz) * 200.0 / 2.0;
    return out;
}

std::string HexPad(int32_t value, int32_t n) {
    if (n <= 0) return {};
    char digits[16];
    // Negative values print their 32-bit pattern: -1 gives FFFFFFFF. Sixteen bytes hold the eight
    // digits and the terminator.
    std::snprintf(digits, sizeof digits, "%X", uint32_t(value));
    // Padding then keeping the last n: 10 with n 2 gives "A", "00A", then "0A".
    const std::string s = std::string(std::size_t(n), '0') + digits;
    return s.substr(s.size() - std::size_t(n));
}

int32_t AlignDword(int32_t n) {
    // Widened to 64 bits so n near the int32 maximum cannot overflow in the +3; 5 gives 8, 8 stays
    // 8.
    return static_cast<int32_t>((int64_t(n) + 3) & ~int64_t(3));
}

double ClampValue(double value, double lo, double hi) {
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

bool HSBEqual(const HSBColor& a, const HSBColor& b) {
    // Exact comparison with no tolerance.
    return a.hue == b.hue && a.saturation == b.saturation && a.brightness == b.brightness;
}

HSBColor MakeHSB(double hue, double saturation, double brightness) {
    return {hue, saturation, brightness};
}

int32_t MaxLong(int32_t a, int32_t b) {
    return a > b ? a : b;
}
int32_t MinLong(int32_t a, int32_t b) {
    return a < b ? a : b;
}

int16_t UShortToInteger(int32_t v) {
    // 65535 becomes -1 and 32768 becomes -32768.
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

double HimetricToPixels(double value) {
    const float twipsPerPixel = 15.0f;
    // 1440 twips and 2540 HIMETRIC units make an inch, so 2540 HIMETRIC is 1440 twips, which is 96
    // pixels.
    return value * 1440.0 / 2540.0 / double(twipsPerPixel);
}

bool SizeMatchesHimetric(double himetricWidth, double himetricHeight, int32_t w, int32_t h) {
    const double pw = HimetricToPixels(himetricWidth);
    const double ph = HimetricToPixels(himetricHeight);
    // Both differences must be strictly below one pixel.
    return std::fabs(w - pw) < 1.0 && std::fabs(h - ph) < 1.0;
}

bool PictureMatchesSize(const std::shared_ptr<const Picture>& pic, int32_t w, int32_t h) {
    // An empty picture counts as no picture.
    if (!pic || pic->empty()) return false;
    return SizeMatchesHimetric(himetricWidth(*pic), himetricHeight(*pic), w, h);
}

} // namespace tl
