#pragma once
// The decoder program's second reader of BMP files: Qt's, which takes the version 4 and 5
// headers and the other files FreeImage refuses. It lives in a module beside the decoder
// (qt_bmp_module.h), so that a program without Qt's BMP needs never links Qt.
#include "engine/image_io/decoder/qt_bmp_module.h"
#include "engine/image_io/readers/image_decode.h"

#include <string>

namespace tl {

// Loads Qt's module and lets Qt set itself up, if not yet done: the decoder does so before it
// enters its sandbox.
void LoadSecondBmpReader();
BytesRead ReadBmpWithQt(const uint8_t* bytes, size_t size, const PixelTarget& target);

// Reads through the module's entry point `read` (the decoder's is loaded, a fuzz harness links
// it), with the load's cap and reasons.
inline BytesRead ReadBmpWith(TlQtReadBmp read, const uint8_t* bytes, size_t size,
                             const PixelTarget& target) {
    BytesRead r;
    TlQtBmpRead out{};
    const TlQtBmpTarget toTarget = [](void* context, int32_t width, int32_t height) {
        return (*static_cast<const PixelTarget*>(context))(width, height);
    };
    r.ok =
        read(bytes, size, kMaxLoadPixels, toTarget, const_cast<PixelTarget*>(&target), &out) == 1;
    if (r.ok) {
        r.width = out.width;
        r.height = out.height;
        r.bpp = out.bpp;
        if (out.endsEarly) r.damage = "The file ends before its last pixels";
    } else {
        out.reason[sizeof out.reason - 1] = '\0';
        r.reason = LoadReason(std::string("Qt: ") + out.reason);
    }
    return r;
}

} // namespace tl
