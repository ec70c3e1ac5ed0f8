#pragma once
// The pictures of the window designs, from the program's resources (drawn by
// resources/generator). Image lists are numbered from 1.
#include "workbench/windows/image_list.h"

#include <QIcon>
#include <QImage>

namespace tl {

QImage splashPicture();       // 480 x 240, the start-up window
QImage aboutPicture();        // 480 x 240, the about box
QImage helpButtonPicture();   // 44 x 15
QImage onlineButtonPicture(); // 50 x 15
QImage aboutButtonPicture();  // 46 x 15
QImage stepThreePicture();    // 320 x 303, decoration of the step 3 page
QIcon windowIcon();           // 32 x 32

// iTab: the four 20 x 20 tab pictures, the program's icon, then the drag picture keyed "drop".
ImageList tabImages();
// iTB: the toolbar pictures.
ImageList toolbarImages();
// The function tree's pictures: 1 a function, 2 a group.
ImageList treeImages();

// Pictures of iTB by their use.
namespace toolbar_image {
inline constexpr int kTickAll = 1, kClearTicks = 2, kAddTicked = 3, kRemove = 4, kClearAll = 5,
                     kOpenList = 6, kSaveList = 7, kMoveUp = 8, kMoveDown = 9, kAddFunction = 10,
                     kBrowse = 11;
} // namespace toolbar_image

} // namespace tl
