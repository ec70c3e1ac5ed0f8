/*
 * Widget-free panel rules for the current function: SetupSlider writes a row's display format and
 * centring offset into ParameterFields and returns the caption, factor tag, range and row tops for
 * the window to apply. takeSliderValue later subtracts that offset when a preview reads a slider,
 * and valueBoxText turns a slider value back into text through the factor tag SetupSlider
 * produced. The pick functions keep the pick point both relative to the picture (PickX, PickY) and
 * in pixels, and the colour reads use the preview result's bytes. PanelSetupScope brackets a
 * set-up so that control changes during it run no preview.
 */
#include "workbench/state/parameters.h"

#include "platform/core/numeric.h"

#include <charconv>

namespace tl {
namespace {

// Row tops in twips: one row, two rows, three rows.
constexpr std::array<std::array<int32_t, 3>, 3> kRowTops = {{
    {720, 0, 0},
    {495, 1020, 0},
    {360, 840, 1320},
}};

// glassVariants hands out these lists, and enterGlass stores the combo position as an index into
// them: slanting has no "Large".
constexpr std::array<std::string_view, 2> kSlantingVariants = {"Light", "Tight"};
constexpr std::array<std::string_view, 3> kOtherVariants = {"Large", "Light", "Tight"};

// A single-precision factor as the shortest text that reads back as the same value ("1").
std::string factorText(float factor) {
    // to_chars with no format gives the shortest round-trip text, which valueBoxText parses back
    // with from_chars.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, factor);
    return std::string(buf, r.ptr);
}

} // namespace

// Example: a centred row with offset 100 and slider value 150 stores Params 50. Rows outside 0 to
// 2 are ignored.
void ParameterFields::takeSliderValue(int32_t row, int32_t value) {
    if (row < 0 || row > 2) return;
    // A difference beyond 32 bits does not store: the field keeps its value.
    const int64_t p = int64_t(value) - ParamOffset[size_t(row)];
    if (p == saturate32(p)) Params[size_t(row)] = int32_t(p);
}

// Turns picking off and sets PanelReady false before the caller touches any control.
PanelSetupScope::PanelSetupScope(ParameterFields& fields, PickFields& pick) : fields_(fields) {
    pick.PickEnabled = false;
    fields_.PanelReady = false;
}

// Runs however the scope ends, but only PanelReady returns; picking stays off until
// EnablePointPick.
PanelSetupScope::~PanelSetupScope() {
    fields_.PanelReady = true;
}

std::optional<SliderSetup> SetupSlider(ParameterFields& fields, int32_t row,
                                       const catalogue::SliderSpec& slider) {
    if (row < 0 || row > 2) return std::nullopt;
    SliderSetup s;
    s.row = row;
    s.caption = std::string(slider.caption);
    s.factorTag = factorText(slider.factor);
    const double factor = slider.factor;
    // With a zero factor, minimum, maximum and value stay unset, so the window keeps the slider as
    // it was.
    if (factor != 0.0) {
        // Slider units are spec values divided by the factor: minimum -50 and maximum 50 with
        // factor 0.5 give -100 to 100.
        s.minimum = toInt32(double(slider.minimum) / factor);
        s.maximum = toInt32(double(slider.maximum) / factor);
        // A default outside 16 bits leaves the value unset.
        if (const auto v = toInt16(double(slider.defaultValue) / factor)) s.value = *v;
    }
    const size_t i = size_t(row);
    fields.ParamFormat[i] = std::string(slider.format);
    // A centred slider's offset is half its scaled maximum: maximum 200 with factor 1 gives offset
    // 100, so a slider at 100 reads as 0.
    if (!slider.centred)
        fields.ParamOffset[i] = 0;
    else if (factor != 0.0)
        if (const auto half = toInt32(double(slider.maximum) / factor * 0.5))
            fields.ParamOffset[i] = *half;
    // Only rows 0 to `row` are filled; row 1 gives {495, 1020, 0}.
    for (int32_t r = 0; r <= row; ++r) s.rowTops[size_t(r)] = sliderRowTop(r, row);
    fields.LastParamIndex = row;
    return s;
}

// Out-of-range rows, or rows past lastRow, give 0. Row 1 of three gives 840.
int32_t sliderRowTop(int32_t row, int32_t lastRow) {
    if (lastRow < 0 || lastRow > 2 || row < 0 || row > lastRow) return 0;
    return kRowTops[size_t(lastRow)][size_t(row)];
}

void EnablePointPick(PickFields& pick, int32_t PictureWidth, int32_t PictureHeight) {
    pick.PickEnabled = true;
    pick.PickX = 0.5f;
    pick.PickY = 0.5f;
    // A 400 x 300 picture gives the pixel point (200, 150).
    pick.PickPixelX = toSingle(0.5 * PictureWidth);
    pick.PickPixelY = toSingle(0.5 * PictureHeight);
}

std::optional<std::string> valueBoxText(int32_t value, std::string_view factorTag,
                                        std::string_view format) {
    double factor = 0;
    const auto r = std::from_chars(factorTag.data(), factorTag.data() + factorTag.size(), factor);
    // The whole tag must be a number; trailing characters refuse.
    if (r.ec != std::errc() || r.ptr != factorTag.data() + factorTag.size()) return std::nullopt;
    const double shown = double(value) * factor;
    const size_t point = format.find('.');
    // Decimals are the characters after the first '.': "0.00" gives 2. Example: value 25 with tag
    // "0.1" and format "0.0" gives "2.5".
    const int decimals = point == std::string_view::npos ? 0 : int(format.size() - point - 1);
    if (decimals == 0) {
        const auto whole = toInt32(shown);
        if (!whole) return std::nullopt;
        return std::to_string(*whole);
    }
    char buf[64];
    const auto t = std::to_chars(buf, buf + sizeof buf, shown, std::chars_format::fixed, decimals);
    if (t.ec != std::errc()) return std::nullopt;
    return std::string(buf, t.ptr);
}

bool movePickPoint(PickFields& pick, float X, float Y, int32_t PictureWidth,
                   int32_t PictureHeight) {
    if (PictureWidth < 1 || PictureHeight < 1) return false;
    // Clamped to 0 through size - 1: X 250 on a picture 200 wide becomes 199, so PickX is 0.995.
    if (X < 0) X = 0;
    if (X > float(PictureWidth - 1)) X = float(PictureWidth - 1);
    if (Y < 0) Y = 0;
    if (Y > float(PictureHeight - 1)) Y = float(PictureHeight - 1);
    pick.PickX = toSingle(double(X) / PictureWidth);
    pick.PickY = toSingle(double(Y) / PictureHeight);
    pick.PickPixelX = X;
    pick.PickPixelY = Y;
    return true;
}

std::optional<PixelPoint> pickMarkerCentre(const PickFields& pick, int32_t boxWidth,
                                           int32_t boxHeight) {
    const auto px = toInt32(double(boxWidth) * double(pick.PickX));
    const auto py = toInt32(double(boxHeight) * double(pick.PickY));
    // None when either scaled coordinate does not convert.
    if (!px || !py) return std::nullopt;
    return PixelPoint{*px, *py};
}

std::optional<int32_t> previewColourAt(const PixelArray& PreviewBits, double x, double y) {
    const auto xi = toInt32(x), yi = toInt32(y);
    if (!xi || !yi || PreviewBits.isNull() || *xi < 0 || *yi < 0 || *xi >= PreviewBits.width() ||
        *yi >= PreviewBits.height())
        return std::nullopt;
    const uint8_t* p = PreviewBits.pixel(*xi, *yi);
    // Bytes are blue, green, red, so bytes {10, 20, 30} give 0x000A141E.
    return int32_t(p[2]) | int32_t(p[1]) << 8 | int32_t(p[0]) << 16;
}

std::optional<int32_t> colourUnderPickPoint(const PixelArray& PreviewBits, const PickFields& pick,
                                            int32_t PictureWidth, int32_t PictureHeight) {
    // The relative pick point is scaled back to pixels: PickX 0.5 on a picture 200 wide reads x
    // 100.
    return previewColourAt(PreviewBits, double(pick.PickX) * PictureWidth,
                           double(pick.PickY) * PictureHeight);
}

void enterSwapRgb(ParameterFields& fields, const std::array<int32_t, 3>& tickedChannels) {
    fields.Params = tickedChannels;
}

std::span<const std::string_view> glassVariants(int32_t style) {
    // Style 0 is slanting; every other value, in range or not, gets the three-entry list.
    if (style == 0) return kSlantingVariants;
    return kOtherVariants;
}

void enterGlass(ParameterFields& fields, int32_t style, int32_t variantPosition) {
    // An unknown style leaves Pattern unchanged.
    if (style >= 0 && style < int32_t(kGlassPatterns.size()))
        fields.Pattern = std::string(kGlassPatterns[size_t(style)]);
    // An empty combo (-1) stores 0, matching the first entry the window then selects.
    fields.Params[0] = variantPosition < 0 ? 0 : variantPosition;
}

void enterCurtain(ParameterFields& fields, int32_t curtain) {
    // The curtain number is stored as given, without a range check.
    fields.Params[0] = curtain;
    fields.Pattern = "curtain";
}

} // namespace tl
