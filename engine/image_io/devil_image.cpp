#include "engine/image_io/devil_image.h"

#include <IL/ilu.h>
#include <mutex>

namespace tl {

void InitDevil() {
    static std::once_flag once;
    std::call_once(once, [] {
        ilInit();
        iluInit();
    });
}

} // namespace tl
