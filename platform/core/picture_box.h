#pragma once
// What the image saver reads of a picture box: its persistent image (the off-screen bitmap the
// box draws on) and its picture. The workbench fills both before a save.
#include "platform/core/bitmap.h"
#include "platform/core/picture.h"

namespace tl {

struct PictureBox {
    Bitmap32 image;  // the persistent image
    Picture picture; // the box's picture
};

} // namespace tl
