#pragma once
// The working picture and the picture boxes that show it: SetPicture takes what a box shows, and
// the live preview's paint puts a pixel array into a box one to one.
#include "engine/pixel_array.h"

namespace tl {

class PictureBoxControl;
class WorkingPicture;

// SetPicture(box): the box's size and kept image become the working picture (PreviewBits,
// OriginalBits, the picture size and the region), and from now on drawing on the box goes to the
// window only, so a cross drawn on it goes at its next refresh.
bool SetPicture(WorkingPicture& picture, PictureBoxControl& box);

// Removes the box's picture and keeps what is drawn from now on; then the picture area of `bits`
// goes into the kept image from its top-left corner, clipped to the array and to the box, so
// the user sees the array pixel for pixel; where the array is smaller the box shows its
// background. Shown at once.
void PaintPixelArray(PictureBoxControl& box, const PixelArray& bits);

} // namespace tl
