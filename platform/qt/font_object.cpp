/*
 * Converts between the point-sized font description and QFont, using pixel sizes at a given
 * vertical resolution.
 */
#include "platform/qt/font_object.h"

#include "platform/core/numeric.h"

#include <cmath>

namespace tl {

void FontObject::setSize(double points) {
    // Infinite or NaN sizes are ignored, and the old size stays.
    if (!std::isfinite(points)) return;
    size_ = nearest(points * 10000.0) / 10000.0;
}

QFont FontObject::toQFont(int dpiY) const {
    QFont f(name);
    const auto px = toInt32(size_ * dpiY / 72.0);
    // Example: 8.25 points at 96 dpi is 11 pixels; a size that fails to convert or comes out at
    // zero or less becomes 1 pixel.
    f.setPixelSize(px && *px > 0 ? *px : 1);
    f.setWeight(QFont::Weight(std::clamp<int>(weight, 1, 1000)));
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikethrough);
    return f;
}

FontObject FontObject::fromQFont(const QFont& f, int dpiY) {
    FontObject o;
    o.name = f.family();
    o.weight = int16_t(f.weight());
    o.italic = f.italic();
    o.underline = f.underline();
    o.strikethrough = f.strikeOut();
    o.setSize(f.pixelSize() > 0 ? f.pixelSize() * 72.0 / dpiY : f.pointSizeF());
    return o;
}

} // namespace tl
