// Glass distortion: patterned glass and curtains. Every output pixel takes one source pixel
// displaced by a sine, cosine or tangent of its column, row or running number.
#include "engine/bit_filter.h"

#include <cmath>
#include <limits>
#include <vector>

namespace tl {
namespace {

enum class Pattern {
    None,
    SlantingX,      // x - 3 sin(n)
    SlantingY,      // y - 10 sin(n)
    Columns,        // sx from the column alone
    Rows,           // sy from the row alone
    ColumnsAndRows, // sx from the column, sy from the row
    CurtainRow,     // sx = tan(y)
    CurtainColumn,  // sx = tan(x)
    CurtainProduct, // sx = tan(x) tan(y)
    CurtainSum,     // sy = tan(x) + tan(y)
};

// One displacement formula of an axis, applied to that axis' own coordinate.
enum class Shape { Tan2, Sin3, Sin5, Cos10 };

double displaced(Shape shape, int32_t v) {
    const double a = v;
    switch (shape) {
    case Shape::Tan2:
        return a + 2.0 * std::tan(a);
    case Shape::Sin3:
        return a - 3.0 * std::sin(a);
    case Shape::Sin5:
        return a - 5.0 * std::sin(a);
    case Shape::Cos10:
        return a - 10.0 * std::cos(a);
    }
    return a;
}

struct Style {
    Pattern pattern = Pattern::None;
    Shape shape = Shape::Tan2;
};

Style lookUp(const std::string& style, int16_t variant) {
    const Shape ribs[3] = {Shape::Tan2, Shape::Sin3, Shape::Cos10};
    const Shape squares[3] = {Shape::Tan2, Shape::Sin5, Shape::Cos10};
    if (style == "slanting") {
        if (variant == 0) return {Pattern::SlantingX, Shape::Tan2};
        if (variant == 1) return {Pattern::SlantingY, Shape::Tan2};
    } else if (style == "vertical") {
        if (variant >= 0 && variant <= 2) return {Pattern::Columns, ribs[variant]};
    } else if (style == "horizontal") {
        if (variant >= 0 && variant <= 2) return {Pattern::Rows, ribs[variant]};
    } else if (style == "squary") {
        if (variant >= 0 && variant <= 2) return {Pattern::ColumnsAndRows, squares[variant]};
    } else if (style == "curtain") {
        const Pattern curtains[4] = {Pattern::CurtainRow, Pattern::CurtainColumn,
                                     Pattern::CurtainProduct, Pattern::CurtainSum};
        if (variant >= 0 && variant <= 3) return {curtains[variant], Shape::Tan2};
    }
    return {};
}

constexpr int64_t kNoSource = std::numeric_limits<int64_t>::min();

inline int64_t orNone(std::optional<int32_t> r) {
    return r ? *r : kNoSource;
}

// A value per coordinate of a range, computed once per call instead of once per pixel.
template <class T> struct Table {
    int32_t first = 0;
    std::vector<T> values;
    template <class Fn> Table(int32_t from, int32_t to, Fn&& fn) : first(from) {
        if (to >= from) values.resize(size_t(to - from + 1));
        for (int32_t v = from; v <= to; ++v) values[size_t(v - from)] = fn(v);
    }
    T operator[](int32_t v) const { return values[size_t(v - first)]; }
};

} // namespace

PixelArray cBitFilter::GLASS(const std::string& style, int16_t Intensity) {
    const Style st = lookUp(style, Intensity);
    // An unknown style or variant computes no position at all: nothing to do.
    if (st.pattern == Pattern::None) return unchanged();

    SetRegionBounds(0);
    const ProcessingBox b = Box;
    const bool tangents =
        st.pattern == Pattern::CurtainRow || st.pattern == Pattern::CurtainColumn ||
        st.pattern == Pattern::CurtainProduct || st.pattern == Pattern::CurtainSum;
    const bool needCols = st.pattern == Pattern::Columns || st.pattern == Pattern::ColumnsAndRows;
    const bool needRows = st.pattern == Pattern::Rows || st.pattern == Pattern::ColumnsAndRows;
    // Displaced coordinates of the ribbed styles, rounded once per column and per row.
    const Table<int64_t> colPos(b.xFirst, needCols ? b.xLast : b.xFirst - 1,
                                [&](int32_t x) { return orNone(toInt32(displaced(st.shape, x))); });
    const Table<int64_t> rowPos(b.yFirst, needRows ? b.yLast : b.yFirst - 1,
                                [&](int32_t y) { return orNone(toInt32(displaced(st.shape, y))); });
    // Plain tangents of the curtains.
    const Table<double> tanX(b.xFirst, tangents ? b.xLast : b.xFirst - 1,
                             [](int32_t x) { return std::tan(double(x)); });
    const Table<double> tanY(b.yFirst, tangents ? b.yLast : b.yFirst - 1,
                             [](int32_t y) { return std::tan(double(y)); });

    int32_t n = 0;
    return sourceLoop(false, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        ++n;
        int64_t px = x, py = y;
        switch (st.pattern) {
        case Pattern::SlantingX:
            px = orNone(toInt32(double(x) - 3.0 * std::sin(double(n))));
            break;
        case Pattern::SlantingY:
            py = orNone(toInt32(double(y) - 10.0 * std::sin(double(n))));
            break;
        case Pattern::Columns:
            px = colPos[x];
            break;
        case Pattern::Rows:
            py = rowPos[y];
            break;
        case Pattern::ColumnsAndRows:
            px = colPos[x];
            py = rowPos[y];
            break;
        case Pattern::CurtainRow:
            px = orNone(toInt32(tanY[y]));
            break;
        case Pattern::CurtainColumn:
            px = orNone(toInt32(tanX[x]));
            break;
        case Pattern::CurtainProduct:
            px = orNone(toInt32(tanX[x] * tanY[y]));
            break;
        case Pattern::CurtainSum:
            py = orNone(toInt32(tanX[x] + tanY[y]));
            break;
        case Pattern::None:
            return false;
        }
        if (px == kNoSource || py == kNoSource) return false;
        sx = int32_t(px);
        sy = int32_t(py);
        return true;
    });
}

} // namespace tl
