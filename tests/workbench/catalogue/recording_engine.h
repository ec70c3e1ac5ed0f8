#pragma once
// An engine that records every image member called on it, with each argument and its type,
// and answers with a one-pixel marker picture.
#include "engine/kernels.h"
#include "engine/pixel_array.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace tl::test {

using Arg = std::variant<int32_t, int16_t, float, double, bool, std::string, std::vector<int32_t>>;

// The Arg alternative follows the member's parameter type, so expected Calls must use literals of
// that type: 0.5f rather than 0.5, and int16_t for GLASS and ClassyColors.
struct Call {
    std::string member;
    std::vector<Arg> args;
    friend bool operator==(const Call&, const Call&) = default;
};

// Types that would print alike get marks: int16_t gets "i16" and float gets "f", so 250i16 and
// 0.5f can be told from 250 and 0.5 in a failure message.
inline std::ostream& operator<<(std::ostream& os, const Call& c) {
    os << c.member << '(';
    for (size_t i = 0; i < c.args.size(); ++i) {
        // Every argument but the first is preceded by ", ".
        if (i) os << ", ";
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                    // Only the size is printed, so a nine-value kernel shows as "matrix[9]".
                    // Equality still compares every value.
                    os << "matrix[" << v.size() << ']';
                } else if constexpr (std::is_same_v<T, int16_t>) {
                    os << v << "i16";
                } else if constexpr (std::is_same_v<T, float>) {
                    os << v << 'f';
                } else if constexpr (std::is_same_v<T, bool>) {
                    os << (v ? "true" : "false");
                } else if constexpr (std::is_same_v<T, std::string>) {
                    os << '"' << v << '"';
                } else {
                    // int32_t and double take this branch and print plainly.
                    os << v;
                }
            },
            c.args[i]);
    }
    return os << ')';
}

class RecordingEngine {
public:
    // Calls in the order they were made, one per member call; a test clears or replaces the engine
    // between checks.
    std::vector<Call> calls;

    // clang-format off
    PixelArray BRIGHTNESS(int32_t a) { return rec("BRIGHTNESS", a); }
    PixelArray Contrast(int32_t a) { return rec("Contrast", a); }
    PixelArray SATURATION(int32_t a) { return rec("SATURATION", a); }
    PixelArray GammaCorrection(int32_t a) { return rec("GammaCorrection", a); }
    PixelArray Threshold(int32_t a) { return rec("Threshold", a); }
    PixelArray Reduction(int32_t a) { return rec("Reduction", a); }
    PixelArray Scanlines(int32_t a) { return rec("Scanlines", a); }
    PixelArray PIXELIZE(int32_t a) { return rec("PIXELIZE", a); }
    PixelArray TILE(int32_t a) { return rec("TILE", a); }
    PixelArray EMBOSS(int32_t a) { return rec("EMBOSS", a); }
    PixelArray Engrave(int32_t a) { return rec("Engrave", a); }
    PixelArray SHARPEN(int32_t a) { return rec("SHARPEN", a); }
    PixelArray SOFTEN(int32_t a) { return rec("SOFTEN", a); }
    PixelArray Blurs(int32_t a) { return rec("Blurs", a); }
    PixelArray EDGEENHANCE(int32_t a) { return rec("EDGEENHANCE", a); }
    PixelArray COLORIZE(float h, float s, float l) { return rec("COLORIZE", h, s, l); }
    PixelArray DIFFUSE(int32_t w, int32_t h) { return rec("DIFFUSE", w, h); }
    PixelArray HALFTONE(int32_t r, int32_t d, int32_t i) { return rec("HALFTONE", r, d, i); }
    PixelArray CONTOUR(int32_t f, int32_t c) { return rec("CONTOUR", f, c); }
    PixelArray SKETCH(int32_t f, bool bw, int32_t c) { return rec("SKETCH", f, bw, c); }
    PixelArray ISOLATE(int32_t c, int32_t e, int32_t t) { return rec("ISOLATE", c, e, t); }
    PixelArray REPLACE(int32_t f, int32_t t, int32_t tol) { return rec("REPLACE", f, t, tol); }
    PixelArray ReplaceHS(int32_t f, int32_t t, int32_t h, int32_t s, int32_t tol) { return rec("ReplaceHS", f, t, h, s, tol); }
    PixelArray ReplaceL(int32_t f, int32_t t, int32_t l, int32_t tol) { return rec("ReplaceL", f, t, l, tol); }
    PixelArray Shift(int32_t f, int32_t inc, int32_t tol) { return rec("Shift", f, inc, tol); }
    PixelArray RotateH(int32_t o, int32_t s) { return rec("RotateH", o, s); }
    PixelArray RotateL(int32_t o, int32_t s) { return rec("RotateL", o, s); }
    PixelArray StretchH(int32_t o, int32_t s, int32_t st) { return rec("StretchH", o, s, st); }
    PixelArray ShiftRGB(int32_t r, int32_t g, int32_t b) { return rec("ShiftRGB", r, g, b); }
    PixelArray SwapRGB(int32_t r, int32_t g, int32_t b, bool ri, bool gi, bool bi, bool rk, bool gk, bool bk) { return rec("SwapRGB", r, g, b, ri, gi, bi, rk, gk, bk); }
    // d arrives by const reference, but rec stores its own float copy inside the Arg.
    PixelArray LENS(float x, float y, const float& d, int32_t f) { return rec("LENS", x, y, d, f); }
    PixelArray Light(float x, float y, float d, int32_t i, int32_t df) { return rec("Light", x, y, d, i, df); }
    PixelArray WAVES(int32_t f, int32_t a, int32_t s) { return rec("WAVES", f, a, s); }
    PixelArray BEND(int32_t a, bool c) { return rec("BEND", a, c); }
    PixelArray FOLD(int32_t w, int32_t h, bool c) { return rec("FOLD", w, h, c); }
    PixelArray STRETCH(int32_t w, int32_t h, bool c) { return rec("STRETCH", w, h, c); }
    PixelArray TWIRL(int32_t l, int32_t o, bool c) { return rec("TWIRL", l, o, c); }
    PixelArray ROTATE(int32_t d, bool c) { return rec("ROTATE", d, c); }
    PixelArray RotateSmooth(int32_t d) { return rec("RotateSmooth", d); }
    PixelArray Grid(int32_t h, int32_t v, bool m, int32_t c, int32_t o) { return rec("Grid", h, v, m, c, o); }
    PixelArray NOISE(int32_t a, bool e) { return rec("NOISE", a, e); }
    // The index is recorded as the int16_t alternative, so an expected Call needs int16_t there.
    PixelArray GLASS(const std::string& s, int16_t i) { return rec("GLASS", s, i); }
    PixelArray ClassyColors(int16_t m) { return rec("ClassyColors", m); }
    PixelArray SpecialColors(bool r, bool g, bool b) { return rec("SpecialColors", r, g, b); }
    // Only the kernel's values vector is kept, so kernels are compared by contents; the weight
    // stays a double.
    PixelArray MaskFilter(const IntMatrix& k, double w, int32_t r, int32_t g, int32_t b, bool clip) { return rec("MaskFilter", k.values, w, r, g, b, clip); }
    PixelArray Flip(bool h, bool v) { return rec("Flip", h, v); }
    // Members without parameters record an empty argument list.
    PixelArray DILATE() { return rec("DILATE"); }
    PixelArray ERODE() { return rec("ERODE"); }
    PixelArray Equalize() { return rec("Equalize"); }
    PixelArray GreyScale() { return rec("GreyScale"); }
    PixelArray Invert() { return rec("Invert"); }
    PixelArray OLDPHOTO() { return rec("OLDPHOTO"); }
    PixelArray PAINTING() { return rec("PAINTING"); }
    PixelArray PHOTOCOP() { return rec("PHOTOCOP"); }
    PixelArray RELIEF() { return rec("RELIEF"); }
    PixelArray THERMIQUE() { return rec("THERMIQUE"); }
    PixelArray XBLACK() { return rec("XBLACK"); }
    // clang-format on

private:
    // Each argument is converted to Arg by its own static type. The returned 1 x 1 array carries
    // no result; it only gives the caller something to hold.
    template <class... A> PixelArray rec(const char* member, const A&... a) {
        calls.push_back(Call{member, {Arg(a)...}});
        return PixelArray(1, 1);
    }
};

} // namespace tl::test
