#pragma once
// The engine call of every FunctionId: one row per id, the member and exactly its arguments.
// Both dispatchers use it: the live preview, and the step dispatcher that applies a stored
// step. The step dispatcher fills the context differently (Flare's radius against the working
// picture instead of the preview box, workbench/state/dispatch_context.h) and runs
// ResizePicture and RotatePicture for 59 and 70 itself; every other row is the same call.
//
// A template over the engine type, so a recording engine can stand in for cBitFilter.
#include "engine/hsl.h"
#include "engine/kernels.h"
#include "engine/pixel_array.h"
#include "platform/core/numeric.h"
#include "workbench/catalogue/function_id.h"
#include "workbench/state/parameters.h"
#include "workbench/state/smart_rotation.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tl {
class cBitFilter;
}

namespace tl::catalogue {

// Swap RGB's invert and zero flags: its check boxes as they stand when the call is made.
struct SwapFlags {
    bool rInv = false, gInv = false, bInv = false;
    bool rKill = false, gKill = false, bKill = false;
};

// Everything a row reads, as it stands at the moment of the call.
struct DispatchContext {
    const ParameterFields& fields; // Params, Colours, OptionFlag, Pattern
    float PickX = 0.0f, PickY = 0.0f;
    // Lens's radius fraction: the working picture's size.
    int32_t PictureWidth = 0, PictureHeight = 0;
    // Flare's radius fraction: the live preview box, or the working picture for a stored step.
    int32_t FlareWidth = 0, FlareHeight = 0;
    SwapFlags swap{};
    // The rotation panel (sbDegrees, chkAntialiasing) for the preview of id 70.
    int32_t RotateDegrees = 0;
    bool RotateAntialias = false;

    int32_t p(int i) const { return fields.Params[size_t(i)]; }
    int32_t c(int i) const { return fields.Colours[size_t(i)]; }
    bool o() const { return fields.OptionFlag; }
};

using DispatchResult = std::optional<PixelArray>;

// ---- the conversions the rows make ----

// A slider value in hundredths, as a single: p / 100.
inline float hundredths(int32_t p) {
    return toSingle(double(p) / 100.0);
}

// Colorize's hue in sextants from the 0 to 100 slider: HueWrap(p * 2.4 rounded) / 40.
inline std::optional<float> colorizeHue(int32_t p) {
    const auto h = toInt32(double(p) * 2.4);
    if (!h) return std::nullopt;
    return toSingle(double(HueWrap(*h)) / 40.0);
}

// A radius as a fraction of the larger side: p / width when width > height, else p / height.
// None when that side is 0.
inline std::optional<float> radiusFraction(int32_t p, int32_t width, int32_t height) {
    const int32_t side = width > height ? width : height;
    if (side == 0) return std::nullopt;
    return toSingle(double(p) / double(side));
}

// ---- the table ----

template <class E> using EngineCall = DispatchResult (*)(E&, const DispatchContext&);

// One row per FunctionId; a null call means no engine call (PreviewBits stays as it is).
template <class E> struct DispatchTable {
    using A = const DispatchContext&;
    using R = DispatchResult;

    // clang-format off
    static constexpr std::array<EngineCall<E>, kFunctionIdCount> rows = {{
        /*  0 Colorize          */ [](E& e, A a) -> R { const auto h = colorizeHue(a.p(0)); if (!h) return {};
                                                        return e.COLORIZE(*h, hundredths(a.p(1)), hundredths(a.p(2))); },
        /*  1 Brightness        */ [](E& e, A a) -> R { return e.BRIGHTNESS(a.p(0)); },
        /*  2 Contrast          */ [](E& e, A a) -> R { return e.Contrast(a.p(0)); },
        /*  3 Saturation        */ [](E& e, A a) -> R { return e.SATURATION(a.p(0)); },
        /*  4 Gamma Correction  */ [](E& e, A a) -> R { return e.GammaCorrection(a.p(0)); },
        /*  5 Diffuse           */ [](E& e, A a) -> R { return e.DIFFUSE(a.p(0), a.p(1)); },
        /*  6 Blur              */ [](E& e, A a) -> R { return e.Blurs(a.p(0)); },
        /*  7 Halftone          */ [](E& e, A a) -> R { return e.HALFTONE(a.p(0), a.p(1), a.p(2)); },
        /*  8 Pixelize          */ [](E& e, A a) -> R { return e.PIXELIZE(a.p(0)); },
        /*  9 Emboss            */ [](E& e, A a) -> R { return e.EMBOSS(a.p(0)); },
        /* 10 Engrave           */ [](E& e, A a) -> R { return e.Engrave(a.p(0)); },
        /* 11 Contour           */ [](E& e, A a) -> R { return e.CONTOUR(a.p(0), a.c(1)); },
        /* 12 Sketch            */ [](E& e, A a) -> R { return e.SKETCH(a.p(0), a.o(), a.c(1)); },
        /* 13 (Threshold)       */ [](E& e, A a) -> R { return e.Threshold(a.p(0)); },
        /* 14 Isolate           */ [](E& e, A a) -> R { return e.ISOLATE(a.c(0), a.c(1), a.p(0)); },
        /* 15 Reduction (Level) */ [](E& e, A a) -> R { return e.Reduction(a.p(0)); },
        /* 16 Replace Colors    */ [](E& e, A a) -> R { return e.REPLACE(a.c(0), a.c(1), a.p(0)); },
        /* 17 Replace Hue & St. */ [](E& e, A a) -> R { return e.ReplaceHS(a.c(0), a.c(1), a.p(0), a.p(1), a.p(2)); },
        /* 18 Replace Luminous  */ [](E& e, A a) -> R { return e.ReplaceL(a.c(0), a.c(1), a.p(0), a.p(1)); },
        /* 19 Sharpen           */ [](E& e, A a) -> R { return e.SHARPEN(a.p(0)); },
        /* 20 Soften            */ [](E& e, A a) -> R { return e.SOFTEN(a.p(0)); },
        /* 21 Shift             */ [](E& e, A a) -> R { return e.Shift(a.c(0), a.p(0), a.p(1)); },
        /* 22 Hue Rotation      */ [](E& e, A a) -> R { return e.RotateH(a.p(0), a.p(1)); },
        /* 23 Grey Rotation     */ [](E& e, A a) -> R { return e.RotateL(a.p(0), a.p(1)); },
        /* 24 Hue Stretch       */ [](E& e, A a) -> R { return e.StretchH(a.p(0), a.p(1), a.p(2)); },
        /* 25 Tweak RGB         */ [](E& e, A a) -> R { return e.ShiftRGB(a.p(0), a.p(1), a.p(2)); },
        /* 26 Swap RGB          */ [](E& e, A a) -> R { const SwapFlags& f = a.swap;
                                                        return e.SwapRGB(a.p(0), a.p(1), a.p(2), f.rInv, f.gInv, f.bInv, f.rKill, f.gKill, f.bKill); },
        /* 27 Lens              */ [](E& e, A a) -> R { const auto d = radiusFraction(a.p(0), a.PictureWidth, a.PictureHeight); if (!d) return {};
                                                        return e.LENS(a.PickX, a.PickY, *d, a.p(1)); },
        /* 28 Waves             */ [](E& e, A a) -> R { return e.WAVES(a.p(0), a.p(1), a.p(2)); },
        /* 29 Bend              */ [](E& e, A a) -> R { return e.BEND(a.p(0), a.o()); },
        /* 30 Fold              */ [](E& e, A a) -> R { return e.FOLD(a.p(0), a.p(1), a.o()); },
        /* 31 Rotate            */ [](E& e, A a) -> R { return e.ROTATE(a.p(0), a.o()); },
        /* 32 Stretch           */ [](E& e, A a) -> R { return e.STRETCH(a.p(0), a.p(1), a.o()); },
        /* 33 Tile              */ [](E& e, A a) -> R { return e.TILE(a.p(0)); },
        /* 34 Twirl             */ [](E& e, A a) -> R { return e.TWIRL(a.p(0), a.p(1), a.o()); },
        /* 35 Grid              */ [](E& e, A a) -> R { return e.Grid(a.p(0), a.p(1), a.o(), a.c(1), a.p(2)); },
        /* 36 Flare             */ [](E& e, A a) -> R { const auto d = radiusFraction(a.p(0), a.FlareWidth, a.FlareHeight); if (!d) return {};
                                                        return e.Light(a.PickX, a.PickY, *d, a.p(1), a.p(2)); },
        /* 37 Noise             */ [](E& e, A a) -> R { return e.NOISE(a.p(0), a.o()); },
        /* 38 Scanliness        */ [](E& e, A a) -> R { return e.Scanlines(a.p(0)); },
        /* 39 Glass             */ [](E& e, A a) -> R { const auto i = toInt16(a.p(0)); if (!i) return {};
                                                        return e.GLASS(a.fields.Pattern, *i); },
        /* 40 Curtain           */ [](E& e, A a) -> R { const auto i = toInt16(a.p(0)); if (!i) return {};
                                                        return e.GLASS(a.fields.Pattern, *i); },
        /* 41 Blue              */ [](E& e, A) -> R { return e.ClassyColors(int16_t(0)); },
        /* 42 Bump Mapping      */ [](E& e, A) -> R { const auto k = GetKernel(6); if (!k) return {};
                                                      return e.MaskFilter(k->Kernel, double(k->Divisor), 0, 0, 0, true); },
        /* 43 Cyan              */ [](E& e, A) -> R { return e.SpecialColors(false, true, true); },
        /* 44 Dilate            */ [](E& e, A) -> R { return e.DILATE(); },
        /* 45 Edge Enhance      */ [](E& e, A) -> R { return e.EDGEENHANCE(10); },
        /* 46 Equalize          */ [](E& e, A) -> R { return e.Equalize(); },
        /* 47 Erode             */ [](E& e, A) -> R { return e.ERODE(); },
        /* 48 Green             */ [](E& e, A) -> R { return e.ClassyColors(int16_t(1)); },
        /* 49 Greyscale         */ [](E& e, A) -> R { return e.GreyScale(); },
        /* 50 Magenta           */ [](E& e, A) -> R { return e.SpecialColors(true, false, true); },
        /* 51 Negative          */ [](E& e, A) -> R { return e.Invert(); },
        /* 52 Old Photo         */ [](E& e, A) -> R { return e.OLDPHOTO(); },
        /* 53 Orange            */ [](E& e, A) -> R { return e.ClassyColors(int16_t(10)); },
        /* 54 Painting          */ [](E& e, A) -> R { return e.PAINTING(); },
        /* 55 Photocop          */ [](E& e, A) -> R { return e.PHOTOCOP(); },
        /* 56 Purple            */ [](E& e, A) -> R { return e.ClassyColors(int16_t(2)); },
        /* 57 Red               */ [](E& e, A) -> R { return e.ClassyColors(int16_t(3)); },
        /* 58 Relief            */ [](E& e, A) -> R { return e.RELIEF(); },
        /* 59 Resize            */ nullptr, // the preview shows the engine picture as it is
        /* 60 Retro             */ [](E& e, A) -> R { return e.ClassyColors(int16_t(7)); },
        /* 61 Sepiatone         */ [](E& e, A) -> R { return e.COLORIZE(0.5f, 0.25f, 1.0f); },
        /* 62 Spotted           */ [](E& e, A) -> R { return e.ClassyColors(int16_t(6)); },
        /* 63 (none)            */ nullptr,
        /* 64 Thermique         */ [](E& e, A) -> R { return e.THERMIQUE(); },
        /* 65 Wet Paper         */ [](E& e, A) -> R { return e.ClassyColors(int16_t(11)); },
        /* 66 X -Black          */ [](E& e, A) -> R { return e.XBLACK(); },
        /* 67 Yellow            */ [](E& e, A) -> R { return e.ClassyColors(int16_t(8)); },
        /* 68 Flip Horizontally */ [](E& e, A) -> R { return e.Flip(true, false); },
        /* 69 Flip Vertically   */ [](E& e, A) -> R { return e.Flip(false, true); },
        /* 70 Rotate Intellig.  */ [](E& e, A a) -> R { return RotatePreview(e, a.RotateDegrees, a.RotateAntialias); },
    }};
    // clang-format on
};

// An id whose row makes an engine call: not 59, 63 or a number outside 0 to 70.
template <class E = cBitFilter> bool hasEngineCall(int32_t id) {
    return isFunctionId(id) && DispatchTable<E>::rows[size_t(id)] != nullptr;
}

// The engine call of `id` with the context's values; none for an id without one (59, 63, a
// number outside 0 to 70) or when a conversion of its arguments fails. An engine that holds no
// picture yields no array either.
template <class E> DispatchResult dispatch(E& engine, int32_t id, const DispatchContext& context) {
    if (!isFunctionId(id)) return std::nullopt;
    const EngineCall<E> call = DispatchTable<E>::rows[size_t(id)];
    if (!call) return std::nullopt;
    DispatchResult result = call(engine, context);
    if (result && result->isNull()) return std::nullopt;
    return result;
}

extern template DispatchResult dispatch<cBitFilter>(cBitFilter&, int32_t, const DispatchContext&);

} // namespace tl::catalogue
