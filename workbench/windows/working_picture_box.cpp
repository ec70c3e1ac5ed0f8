/*
 * Connects picture boxes with the working picture in both directions. SetPicture loads the box's
 * size and kept image into the picture. PaintPixelArray copies a pixel array into a box's kept
 * image.
 */
#include "workbench/windows/working_picture_box.h"

#include "platform/qt/picture_qt.h"
#include "workbench/state/working_picture.h"
#include "workbench/windows/picture_box.h"

#include <algorithm>

namespace tl {

bool SetPicture(WorkingPicture& picture, PictureBoxControl& box) {
    // The result is whatever WorkingPicture::SetPicture returns; auto-redraw is turned off whether
    // or not the picture was taken.
    const bool taken = picture.SetPicture(box.width(), box.height(), bitmapFromQImage(box.Image()));
    box.setAutoRedraw(false);
    return taken;
}

void PaintPixelArray(PictureBoxControl& box, const PixelArray& bits) {
    // The box's picture is cleared first and auto-redraw turned on, so the pixels written below
    // are kept on the drawing surface.
    box.setPicture({});
    box.setAutoRedraw(true);
    QImage& image = box.drawingSurface();
    const int w = std::min(bits.width(), image.width());
    const int h = std::min(bits.height(), image.height());
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bits.pixel(0, y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The kept image is opaque RGB32; the array's fourth byte is not a colour.
        for (int x = 0; x < w; ++x, src += 4)
            dst[x] = 0xFF000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
    }
    box.Refresh();
}

} // namespace tl
