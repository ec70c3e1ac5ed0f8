#pragma once
// Picture objects on the Qt side: shared, immutable pictures ("no picture" is an empty
// pointer), their HIMETRIC size, and the bridges between their pixels and QImage.
//
// Icons keep their colour pixels in the bitmap and their AND mask in the fourth byte: 0xFF where
// the mask bit is set (the destination shows through, XORed with the colour), 0 elsewhere.
#include "platform/core/picture.h"

#include <QImage>
#include <memory>

namespace tl {

using PicturePtr = std::shared_ptr<const Picture>;

// A picture's size in HIMETRIC units (hundredths of a millimetre) at 96 pixels an inch.
double himetricWidth(const Picture& pic);
double himetricHeight(const Picture& pic);

// A copy of the pixels as Format_RGB32.
QImage toQImage(const Bitmap32& bmp);
// A copy of the image's pixels with the fourth byte 0.
Bitmap32 bitmapFromQImage(const QImage& img);

// A bitmap picture owning the pixels; no picture for an empty bitmap.
PicturePtr makeBitmapPicture(Bitmap32 bmp);
// An icon picture from colour pixels whose fourth byte carries the mask; no picture when empty.
PicturePtr makeIconPicture(Bitmap32 colourAndMask);

constexpr uint8_t kIconMaskSet = 0xFF;

} // namespace tl
