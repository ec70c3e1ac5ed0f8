#include "engine/image_io/devil_image.h"

#include <IL/ilu.h>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace tl {

namespace {

// DevIL's readers leave parts of a picture unwritten when a file ends early or its runs stop
// short; in a process that reuses freed memory those parts would show an earlier picture. Every
// buffer DevIL takes is zeroed, so what a reader did not write is black. Some of its decoders
// load four bytes for a pixel of fewer, or write a channel past a picture's last pixel: every
// buffer has a few zeroed bytes more than asked, so those reads find zeros and those writes
// land in memory of its own.
constexpr ILsizei kSlack = 16;
void* ILAPIENTRY zeroedAlloc(const ILsizei size) {
    return size > SIZE_MAX - kSlack ? nullptr : std::calloc(1, size + kSlack);
}
void ILAPIENTRY plainFree(const void* p) {
    std::free(const_cast<void*>(p));
}

} // namespace

std::mutex& DevilInUse() {
    static std::mutex inUse;
    return inUse;
}

void InitDevil() {
    static std::once_flag once;
    std::call_once(once, [] {
        ilSetMemory(zeroedAlloc, plainFree);
        ilInit();
        iluInit();
    });
}

} // namespace tl
