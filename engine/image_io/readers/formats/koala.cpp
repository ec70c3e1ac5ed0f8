// Koala paintings (Commodore 64), read by FreeImage.
#include "engine/image_io/readers/formats/formats.h"

namespace tl {

using namespace walk;

// A Koala file is its 10001 bytes, after a load address of 0x6000 when it starts with one.
uint64_t KoalaCheck(const FileBytes& f, Declared&) {
    uint8_t a[2] = {};
    return f.read(0, a, 2) && a[0] == 0x00 && a[1] == 0x60 ? 10003 : 10001;
}

} // namespace tl
