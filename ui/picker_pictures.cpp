/*
 * Renders and caches the colour picker's square and bar for each of the six modes. Each
 * PreparePickers function compares the current colour with the keys stored in that mode's
 * PickerCache, regenerates only a stale square or bar, stores the new keys, and finish() copies
 * both cached pictures into the state. The square is drawn pixel by pixel into a PixelBuffer when
 * web-safe colours are on or st.accelerate is off, otherwise as GradientFill strips on a cGradient
 * surface; bars are always drawn pixel by pixel. Pixel buffers become pictures through
 * RectBitsToPicture or BarBitsToPicture.
 */
#include "ui/picker_pictures.h"

#include "platform/core/numeric.h"
#include "platform/qt/colors.h"
#include "platform/qt/gradient_fill.h"
#include "ui/gradient_surface.h"

#include <cstring>
#include <functional>

namespace tl {
namespace {

// Sides above 32767, the largest signed 16-bit value, are not drawn.
constexpr int32_t kMaxSide = 32767;

bool squareDrawable(const PickerState& st) {
    const int32_t w = st.pickerWidth, h = st.pickerHeight, sw = st.sectorWidth;
    // The six sectors must fit: sectorWidth 40 needs a width of at least 240; h of 2 or more keeps
    // h - 1 a nonzero divisor in the renderers.
    return w >= 6 && h >= 2 && w <= kMaxSide && h <= kMaxSide && sw >= 1 && int64_t(sw) * 6 <= w;
}
// barHeight of 2 or more keeps barHeight - 1 a nonzero divisor in the bar renderers.
bool barDrawable(const PickerState& st) {
    return st.barHeight >= 2 && st.barHeight <= kMaxSide;
}

// A 24-bit bottom-up pixel buffer built row by row: each row is made in a row of three-byte
// cells (blue, green, red), then copied to its place.
class PixelBuffer {
public:
    // bits_ holds height rows of AlignDword(3 x width) bytes, zero-filled, so padding bytes are
    // never written; row_ is one unpadded row reused for every row.
    PixelBuffer(const PickerState& st, int32_t width, int32_t height)
        : st_(st), width_(width), stride_(AlignDword(3 * width)),
          bits_(std::size_t(stride_) * height), row_(std::size_t(3) * width) {}

    // A channel value outside a byte is not stored: the cell keeps what it held.
    void setCell(int32_t i, int64_t red, int64_t green, int64_t blue) {
        uint8_t* c = row_.data() + std::size_t(i) * 3;
        store(c[0], blue);
        store(c[1], green);
        store(c[2], red);
    }
    // Cells 1 .. width - 1 repeat cell 0.
    void fillFromCell0() {
        for (int32_t i = 1; i < width_; ++i) std::memcpy(&row_[std::size_t(i) * 3], &row_[0], 3);
    }
    void commitRow(int32_t y) {
        // Copies only 3 x width bytes, leaving row y's padding as zero.
        std::memcpy(&bits_[std::size_t(y) * stride_], row_.data(), row_.size());
    }
    const std::vector<uint8_t>& bits() const { return bits_; }

private:
    void store(uint8_t& cell, int64_t c) const {
        // Checking 0..255 first keeps the web-safe table index in bounds.
        if (c < 0 || c > 255) return;
        cell = st_.webSafe ? st_.webSafeTable[std::size_t(c)] : uint8_t(c);
    }

    // A reference: the buffer must not outlive the PickerState it was built from, whose webSafe
    // and webSafeTable store reads.
    const PickerState& st_;
    int32_t width_;
    int32_t stride_;
    std::vector<uint8_t> bits_;
    std::vector<uint8_t> row_;
};

struct Rgb {
    int32_t r, g, b;
};
Rgb rgbOf(const HSBColor& hsb) {
    const uint32_t c = translateColorOrBlack(HSBToRGB(hsb));
    return {int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF)};
}

// Channel roles of the RGB squares: the fixed, the horizontal and the vertical channel.
struct Roles {
    int fixed, horizontal, vertical;
};
// Channel 0 has green across and blue vertical, channel 1 red across and blue vertical, any other
// value red across and green vertical, matching pickOnSquare.
Roles rolesOf(int32_t channel) {
    switch (channel) {
    case 0:
        return {0, 1, 2};
    case 1:
        return {1, 0, 2};
    default:
        return {2, 0, 1};
    }
}

// Fills each row with the single colour colourOfRow gives for it; a bar that cannot be drawn gives
// an empty picture.
PicturePtr barPicture(const PickerState& st, const std::function<Rgb(int32_t)>& colourOfRow) {
    if (!barDrawable(st)) return {};
    PixelBuffer buf(st, kBarWidth, st.barHeight);
    for (int32_t y = 0; y < st.barHeight; ++y) {
        const Rgb c = colourOfRow(y);
        buf.setCell(0, c.r, c.g, c.b);
        buf.fillFromCell0();
        buf.commitRow(y);
    }
    return BarBitsToPicture(st, buf.bits());
}

// The six-sector square: one of saturation and brightness is fixed, the other grows upwards.
PicturePtr sectorSquare(const PickerState& st, double fixedPercent, bool saturationFixed) {
    if (!squareDrawable(st)) return {};
    const int32_t w = st.pickerWidth, h = st.pickerHeight, sw = st.sectorWidth;
    // Percent to eighths of a byte range: 50 x 2040 / 100 gives 1020, so high becomes 1020 / 8 =
    // 127.
    const int32_t fixed8 = toInt32(fixedPercent * 2040.0).value_or(0) / 100;
    PixelBuffer buf(st, w, h);
    for (int32_t y = 0; y < h; ++y) {
        // Runs from 0 on row 0 to 2040 on row h - 1.
        const int32_t other8 = (y * 2040) / (h - 1);
        const int64_t s8 = saturationFixed ? fixed8 : other8;
        const int64_t b8 = saturationFixed ? other8 : fixed8;
        for (int32_t x = 0; x < sw; ++x) {
            // f is the position inside a sector, from 0 up to below 256.
            const int64_t f = (int64_t(x) * 256) / sw;
            const int64_t high = b8 / 8;
            // At full saturation and brightness (s8 = b8 = 2040), 0x7F800 is 2040 x 256, so f 0
            // gives mid 0 and f 128 gives 261120 x 2040 / 0x3FC000 = 127, while low is 0. With s8
            // 0, mid and low both equal high, a grey.
            const int64_t mid = ((0x7F800 - s8 * (256 - f)) * b8) / 0x3FC000;
            const int64_t low = ((2040 - s8) * b8) / 16320;
            buf.setCell(x, high, mid, low);
            // Each later sector mirrors or repeats sector 0 with high, mid and low rotated among
            // red, green and blue; cells past 6 x sectorWidth keep their initial zero.
            buf.setCell(2 * sw - 1 - x, mid, high, low);
            buf.setCell(2 * sw + x, low, high, mid);
            buf.setCell(4 * sw - 1 - x, low, mid, high);
            buf.setCell(4 * sw + x, mid, low, high);
            buf.setCell(6 * sw - 1 - x, high, low, mid);
        }
        buf.commitRow(y);
    }
    return RectBitsToPicture(st, buf.bits());
}

// A vertex colour channel c stored as the signed 16-bit field of c x 256.
uint16_t field(int32_t value) {
    return uint16_t(UShortToInteger(value));
}

TRIVERTEX vertex(int32_t x, int32_t y, const Rgb& c) {
    TRIVERTEX v;
    v.x = x;
    v.y = y;
    v.Red = field(c.r * 256);
    v.Green = field(c.g * 256);
    v.Blue = field(c.b * 256);
    v.Alpha = 0;
    return v;
}

// One gradient strip per row (horizontal) or column (vertical), then the surface's picture.
PicturePtr gradientSquare(const PickerState& st, int32_t strips, uint32_t mode,
                          const std::function<void(int32_t, TRIVERTEX (&)[2])>& stripVertices) {
    if (!squareDrawable(st)) return {};
    cGradient surface;
    DeviceContext* dc = surface.Init(st.pickerWidth, st.pickerHeight);
    // Vertex 0 is the strip's upper-left corner and vertex 1 its lower-right.
    const GRADIENT_RECT rect{0, 1};
    for (int32_t i = 0; i < strips; ++i) {
        TRIVERTEX v[2];
        stripVertices(i, v);
        GradientFill(dc, v, 2, &rect, 1, mode);
    }
    return surface.IMAGE();
}

// Brings one mode's cache up to date.
void prepare(PickerState& st, PickerCache& cache, bool webSafe, bool squareKeyDiffers,
             bool barKeyDiffers, const std::function<PicturePtr()>& pixelSquare,
             const std::function<PicturePtr()>& gradientSquareGen,
             const std::function<PicturePtr()>& bar) {
    // A square is stale when its size no longer matches the state, the web-safe setting changed,
    // or the mode's key differs.
    const bool squareStale = !PictureMatchesSize(cache.square, st.pickerWidth, st.pickerHeight) ||
                             cache.webSafe != webSafe || squareKeyDiffers;
    // Web-safe colours are applied only through PixelBuffer, so web-safe mode always takes the
    // pixel path.
    if (squareStale)
        cache.square = (webSafe || !st.accelerate) ? pixelSquare() : gradientSquareGen();
    const bool barStale = !PictureMatchesSize(cache.bar, kBarWidth, st.barHeight) ||
                          cache.webSafe != webSafe || barKeyDiffers;
    if (barStale) cache.bar = bar();
}

void finish(PickerState& st, PickerCache& cache) {
    cache.webSafe = st.webSafe;
    st.squarePicture = cache.square;
    st.barPicture = cache.bar;
}

void prepareRgb(PickerState& st, int mode, int32_t channel, const ColorBytes& color, bool webSafe) {
    PickerCache& cache = st.pickerCaches[std::size_t(mode)];
    const int32_t value = color[std::size_t(channel)];
    // The RGB square depends only on the mode's channel byte, and the RGB bar on no colour at all,
    // so the bar's key never differs.
    prepare(
        st, cache, webSafe, cache.rgbKey[std::size_t(channel)] != color[std::size_t(channel)],
        false, [&] { return RenderRgbRectPixels(st, value, channel); },
        [&] { return RenderRgbRectGradient(st, value, channel); },
        [&] { return RenderRgbBar(st, channel); });
    cache.rgbKey = color;
    finish(st, cache);
}

} // namespace

std::array<uint8_t, 256> makeWebSafeTable() {
    std::array<uint8_t, 256> t{};
    // Rounds each byte to the nearest multiple of 51: 25 gives 0, 26 gives 51, 229 gives 204, 230
    // gives 255.
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = uint8_t(((i + 25) / 51) * 51);
    return t;
}

void PreparePickersHue(PickerState& st, const HSBColor& hsb, bool webSafe) {
    PickerCache& cache = st.pickerCaches[PickerHue];
    // The hue square's key is the whole HSB triple; the hue bar depends on no colour, so its key
    // never differs.
    prepare(
        st, cache, webSafe, !HSBEqual(cache.hsbKey, hsb), false,
        [&] { return RenderHueRectPixels(st, hsb); },
        [&] { return RenderHueRectGradient(st, hsb); }, [&] { return RenderHueBar(st); });
    cache.hsbKey = hsb;
    finish(st, cache);
}

void PreparePickersSaturation(PickerState& st, const HSBColor& hsb, bool webSafe) {
    PickerCache& cache = st.pickerCaches[PickerSaturation];
    // The saturation square depends only on saturation; its bar is redrawn when hue or brightness
    // changes.
    prepare(
        st, cache, webSafe, cache.hsbKey.saturation != hsb.saturation,
        cache.hsbKey.hue != hsb.hue || cache.hsbKey.brightness != hsb.brightness,
        [&] { return RenderSaturationRectPixels(st, hsb.saturation); },
        [&] { return RenderSaturationRectGradient(st, hsb.saturation); },
        [&] { return RenderSaturationBar(st, hsb.hue, hsb.brightness); });
    cache.hsbKey = hsb;
    finish(st, cache);
}

void PreparePickersBrightness(PickerState& st, const HSBColor& hsb, bool webSafe) {
    PickerCache& cache = st.pickerCaches[PickerBrightness];
    prepare(
        st, cache, webSafe, cache.hsbKey.brightness != hsb.brightness,
        cache.hsbKey.hue != hsb.hue || cache.hsbKey.saturation != hsb.saturation,
        [&] { return RenderBrightnessRectPixels(st, hsb.brightness); },
        [&] { return RenderBrightnessRectGradient(st, hsb.brightness); },
        [&] { return RenderBrightnessBar(st, hsb.hue, hsb.saturation); });
    cache.hsbKey = hsb;
    finish(st, cache);
}

void PreparePickersRed(PickerState& st, const ColorBytes& color, bool webSafe) {
    prepareRgb(st, PickerRed, 0, color, webSafe);
}
void PreparePickersGreen(PickerState& st, const ColorBytes& color, bool webSafe) {
    prepareRgb(st, PickerGreen, 1, color, webSafe);
}
void PreparePickersBlue(PickerState& st, const ColorBytes& color, bool webSafe) {
    prepareRgb(st, PickerBlue, 2, color, webSafe);
}

PicturePtr RenderHueRectPixels(const PickerState& st, const HSBColor& hsb) {
    if (!squareDrawable(st)) return {};
    const int32_t w = st.pickerWidth, h = st.pickerHeight;
    const Rgb pure = rgbOf(hsb);
    // Row y scales the ramp by y / (h - 1): row 0 is black, and row h - 1 runs from 255 in cell 0
    // to the pure hue in cell w - 1.
    const int64_t d = int64_t(h - 1) * (w - 1);
    PixelBuffer buf(st, w, h);
    for (int32_t y = 0; y < h; ++y) {
        const int64_t ar = int64_t(pure.r) * y * (w - 1), br = int64_t(255 - pure.r) * y;
        const int64_t ag = int64_t(pure.g) * y * (w - 1), bg = int64_t(255 - pure.g) * y;
        const int64_t ab = int64_t(pure.b) * y * (w - 1), bb = int64_t(255 - pure.b) * y;
        for (int32_t x = 0; x < w; ++x)
            buf.setCell(w - 1 - x, int32_t((ar + x * br) / d), int32_t((ag + x * bg) / d),
                        int32_t((ab + x * bb) / d));
        buf.commitRow(y);
    }
    return RectBitsToPicture(st, buf.bits());
}

PicturePtr RenderSaturationRectPixels(const PickerState& st, double saturation) {
    return sectorSquare(st, saturation, true);
}

PicturePtr RenderBrightnessRectPixels(const PickerState& st, double brightness) {
    return sectorSquare(st, brightness, false);
}

PicturePtr RenderRgbRectPixels(const PickerState& st, int32_t value, int32_t channel) {
    if (!squareDrawable(st)) return {};
    const int32_t w = st.pickerWidth, h = st.pickerHeight;
    const Roles roles = rolesOf(channel);
    PixelBuffer buf(st, w, h);
    for (int32_t y = 0; y < h; ++y) {
        // Both ramps run 0..255 by integer division: w 256 and x 128 give 128.
        const int32_t vertical = (y * 255) / (h - 1);
        for (int32_t x = 0; x < w; ++x) {
            int32_t c[3];
            c[roles.fixed] = value;
            c[roles.horizontal] = (x * 255) / (w - 1);
            c[roles.vertical] = vertical;
            buf.setCell(x, c[0], c[1], c[2]);
        }
        buf.commitRow(y);
    }
    return RectBitsToPicture(st, buf.bits());
}

PicturePtr RenderHueBar(const PickerState& st) {
    return barPicture(st, [&](int32_t y) {
        // Hue runs from 0 on row 0 to 359 on row barHeight - 1, at full saturation and brightness.
        return rgbOf({double(y) * 359.0 / double(st.barHeight - 1), 100.0, 100.0});
    });
}

PicturePtr RenderSaturationBar(const PickerState& st, double hue, double brightness) {
    return barPicture(st, [&](int32_t y) {
        return rgbOf({hue, double(y) * 100.0 / double(st.barHeight - 1), brightness});
    });
}

PicturePtr RenderBrightnessBar(const PickerState& st, double hue, double saturation) {
    return barPicture(st, [&](int32_t y) {
        return rgbOf({hue, saturation, double(y) * 100.0 / double(st.barHeight - 1)});
    });
}

PicturePtr RenderRgbBar(const PickerState& st, int32_t channel) {
    return barPicture(st, [&](int32_t y) {
        int32_t c[3] = {0, 0, 0};
        // Only the clamped channel ramps 0..255; the other two stay 0.
        c[std::clamp(channel, 0, 2)] = (y * 255) / (st.barHeight - 1);
        return Rgb{c[0], c[1], c[2]};
    });
}

PicturePtr RenderHueRectGradient(const PickerState& st, const HSBColor& hsb) {
    const int32_t w = st.pickerWidth, h = st.pickerHeight;
    // One horizontal strip per row, from saturation 0 at x 0 to 100 at x w; brightness falls from
    // 100 on row 0 to 0 on row h - 1.
    return gradientSquare(st, h, GRADIENT_FILL_RECT_H, [&](int32_t y, TRIVERTEX(&v)[2]) {
        const double brightness = 100.0 - double(y) * 100.0 / double(h - 1);
        v[0] = vertex(0, y, rgbOf({hsb.hue, 0.0, brightness}));
        v[1] = vertex(w, y + 1, rgbOf({hsb.hue, 100.0, brightness}));
    });
}

PicturePtr RenderSaturationRectGradient(const PickerState& st, double saturation) {
    const int32_t w = st.pickerWidth, h = st.pickerHeight;
    // One vertical strip per column: hue by column, brightness 100 at the top vertex and 0 at the
    // bottom.
    return gradientSquare(st, w, GRADIENT_FILL_RECT_V, [&](int32_t x, TRIVERTEX(&v)[2]) {
        const double hue = double(x) * 359.0 / double(w - 1);
        v[0] = vertex(x, 0, rgbOf({hue, saturation, 100.0}));
        v[1] = vertex(x + 1, h, rgbOf({hue, saturation, 0.0}));
    });
}

PicturePtr RenderBrightnessRectGradient(const PickerState& st, double brightness) {
    const int32_t w = st.pickerWidth, h = st.pickerHeight;
    // As the saturation square, with saturation 100 at the top vertex and 0 at the bottom.
    return gradientSquare(st, w, GRADIENT_FILL_RECT_V, [&](int32_t x, TRIVERTEX(&v)[2]) {
        const double hue = double(x) * 359.0 / double(w - 1);
        v[0] = vertex(x, 0, rgbOf({hue, 100.0, brightness}));
        v[1] = vertex(x + 1, h, rgbOf({hue, 0.0, brightness}));
    });
}

PicturePtr RenderRgbRectGradient(const PickerState& st, int32_t value, int32_t channel) {
    const int32_t w = st.pickerWidth, h = st.pickerHeight;
    const Roles roles = rolesOf(channel);
    return gradientSquare(st, h, GRADIENT_FILL_RECT_H, [&](int32_t y, TRIVERTEX(&v)[2]) {
        // The fixed channel is value x 255 (not x 256), as the design draws it.
        const uint16_t fixed = field(int32_t((int64_t(value) * 255) & 0xFFFF));
        // 65025 on row 0 down to 0 on row h - 1.
        const uint16_t vertical = field(((h - 1 - y) * 65025) / (h - 1));
        for (int k = 0; k < 2; ++k) {
            uint16_t c[3];
            c[roles.fixed] = fixed;
            c[roles.vertical] = vertical;
            // 0 at the left vertex, 65280 (255 x 256) at the right.
            c[roles.horizontal] = field(k == 0 ? 0 : 65280);
            v[k] = TRIVERTEX{k == 0 ? 0 : w, k == 0 ? y : y + 1, c[0], c[1], c[2], 0};
        }
    });
}

namespace {
PicturePtr bitsToPicture(int32_t w, int32_t h, const std::vector<uint8_t>& bits) {
    // A non-positive side, or a buffer shorter than stride x height bytes, gives an empty picture.
    if (w <= 0 || h <= 0) return {};
    cGradient surface;
    DeviceContext* dc = surface.Init(w, h);
    dc->stretchMode = HALFTONE;
    const int64_t stride = AlignDword(3 * w);
    if (int64_t(bits.size()) < stride * h) return {};
    surface.SetDIBits(0, 0, w, h, bits, SRCCOPY);
    return surface.IMAGE();
}
} // namespace

PicturePtr RectBitsToPicture(const PickerState& st, const std::vector<uint8_t>& bits) {
    return bitsToPicture(st.pickerWidth, st.pickerHeight, bits);
}

PicturePtr BarBitsToPicture(const PickerState& st, const std::vector<uint8_t>& bits) {
    return bitsToPicture(kBarWidth, st.barHeight, bits);
}

} // namespace tl
