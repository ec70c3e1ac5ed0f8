#include "engine/image_io/devil_image.h"

#include <IL/ilu.h>
#include <cstdlib>
#include <mutex>

namespace tl {

namespace {

// DevIL's readers leave parts of a picture unwritten when a file ends early or its runs stop
// short; in a process that reuses freed memory those parts would show an earlier picture. Every
// buffer DevIL takes is zeroed, so what a reader did not write is black.
void* ILAPIENTRY zeroedAlloc(const ILsizei size) {
    return std::calloc(1, size > 0 ? size : 1);
}
void ILAPIENTRY plainFree(const void* p) {
    std::free(const_cast<void*>(p));
}

} // namespace

void InitDevil() {
    static std::once_flag once;
    std::call_once(once, [] {
        ilSetMemory(zeroedAlloc, plainFree);
        ilInit();
        iluInit();
    });
}

} // namespace tl
