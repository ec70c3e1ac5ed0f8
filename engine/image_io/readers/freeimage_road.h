#pragma once
// Formats FreeImage reads on its own, each through its own plugin and the library it wraps: the
// road a format's row names (FreeImage's format and flags, the header bound read first, and what
// must be set before the library runs), and the reading itself from the descriptor we opened.
#include "engine/image_io/readers/reader_contract.h"

#include <FreeImage.h>
#include <cstdint>

namespace tl {

struct FreeImageRoad {
    FREE_IMAGE_FORMAT format;
    int flags;
    // The picture the header declares, without the library; null where only the library's own
    // reading of the header (FreeImage's header-only load) bounds it.
    DeclaredPicture (*bound)(int fd, uint64_t fileSize);
    // Run before the library decodes; null for nothing.
    void (*prepare)();
};

// The bound of a format whose header the header checks read (header_check.h): the picture
// declared, refused over the cap or where the file is shorter than its data can be.
template <FREE_IMAGE_FORMAT Format> DeclaredPicture HeaderChecksBound(int fd, uint64_t fileSize);

// Reads the file through the road into the target's storage: rows top-down, blue, green, red, 0.
// The bound first, then FreeImage's header-only load where the plugin has one, each against the
// cap; then the picture, converted by the bridge (high dynamic range tone-mapped to 8 bits). A
// failure of the library's is marked libraryFailed; what it said of damage it read on over is
// the damage note.
PictureRead ReadFreeImageRoad(const FreeImageRoad& road, int fd, uint64_t fileSize,
                              const PixelTarget& target);

} // namespace tl
