#pragma once
// Owning handle of a FreeImage bitmap: released with FreeImage_Unload on every path.
#include <FreeImage.h>

#include <memory>

namespace tl {

struct FreeImageUnloader {
    void operator()(FIBITMAP* dib) const {
        if (dib) FreeImage_Unload(dib);
    }
};
using FiBitmap = std::unique_ptr<FIBITMAP, FreeImageUnloader>;

} // namespace tl
