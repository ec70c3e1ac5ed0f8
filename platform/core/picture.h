#pragma once
// Picture objects as the program exchanges them: a kind, the pixels or metafile data it owns,
// and its size. The workbench and the user-interface components hand them to the engine.
#include "platform/core/bitmap.h"

#include <cstdint>
#include <vector>

namespace tl {

enum class PictureKind : int32_t { None = 0, Bitmap = 1, Metafile = 2, Icon = 3, EnhMetafile = 4 };

struct Picture {
    PictureKind kind = PictureKind::None;
    Bitmap32 bitmap;                     // the pixels of a bitmap or icon
    std::vector<uint8_t> metafileData;   // the bytes of a metafile
    int32_t width = 0, height = 0;       // size in pixels

    bool empty() const { return kind == PictureKind::None; }
    // A bitmap picture that owns the given pixels.
    static Picture fromBitmap(Bitmap32 bmp) {
        Picture p;
        p.kind = PictureKind::Bitmap;
        p.width = bmp.width;
        p.height = bmp.height;
        p.bitmap = std::move(bmp);
        return p;
    }
};

} // namespace tl
