#pragma once
// Window designs measured in twips: 15 to a pixel at 96 dots per inch. A design length is
// converted once, rounded half to even.
#include "platform/core/numeric.h"

#include <QRect>

namespace tl {

inline constexpr int kTwipsPerPixel = 15;

inline int pixelsOfTwips(double twips) {
    return toInt32(twips / kTwipsPerPixel).value_or(0);
}

inline QRect twipsRect(double left, double top, double width, double height) {
    return QRect(pixelsOfTwips(left), pixelsOfTwips(top), pixelsOfTwips(width),
                 pixelsOfTwips(height));
}

} // namespace tl
