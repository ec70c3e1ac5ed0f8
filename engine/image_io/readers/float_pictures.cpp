#include "engine/image_io/readers/float_pictures.h"

namespace tl {

DeclaredPicture OpenExrBound(int fd, uint64_t fileSize) {
    DeclaredPicture b = HeaderChecksBound<FIF_EXR>(fd, fileSize);
    if (b.refusal.empty() && b.width <= 0)
        b.refusal = LoadReason("The OpenEXR header cannot be read to its end: the file is cut "
                               "short there, or holds several parts or deep data, which are "
                               "not read");
    return b;
}

} // namespace tl
