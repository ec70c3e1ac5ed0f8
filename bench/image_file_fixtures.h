#pragma once
// The benchmarks' image files, made once per run: a 4000 x 3000 picture that compresses like a
// photograph (smooth gradients with some noise), written as a JPEG of quality 90, a PNG, a BMP
// and an uncompressed TIFF in a fresh folder that goes with the run, and a small PNG.
#include "engine/image_io/freeimage_bridge.h"
#include "platform/core/bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tl::bench {

constexpr int32_t kPhotoWidth = 4000, kPhotoHeight = 3000;

inline Bitmap32 photoLike() {
    Bitmap32 b(kPhotoWidth, kPhotoHeight);
    uint32_t s = 12345;
    for (int32_t y = 0; y < kPhotoHeight; ++y) {
        uint8_t* p = b.row(y);
        for (int32_t x = 0; x < kPhotoWidth; ++x, p += 4) {
            s = s * 1664525u + 1013904223u;
            p[0] = uint8_t((x / 16 + (s >> 29)) & 255);
            p[1] = uint8_t((y / 12 + (s >> 28)) & 255);
            p[2] = uint8_t(((x + y) / 28 + (s >> 30)) & 255);
            p[3] = 0;
        }
    }
    return b;
}

struct PhotoFiles {
    std::string dir, jpg, png, bmp, tif, small;
    Bitmap32 picture = photoLike();
    FiBitmap dib24; // the picture as FreeImage holds it for saving
    PhotoFiles() {
        char pattern[] = "/tmp/tl-bench-XXXXXX";
        dir = mkdtemp(pattern) ? std::string(pattern) : std::string("/tmp");
        jpg = dir + "/in.jpg";
        png = dir + "/in.png";
        bmp = dir + "/in.bmp";
        tif = dir + "/in.tif";
        small = dir + "/small.png";
        InitFreeImage();
        FiBitmap dib;
        FreeImage_DIB_From_BMP(picture, dib);
        dib24.reset(FreeImage_ConvertTo24Bits(dib.get()));
        FreeImage_Save(FIF_JPEG, dib24.get(), jpg.c_str(), 90);
        FreeImage_Save(FIF_PNG, dib24.get(), png.c_str(), 0);
        FreeImage_Save(FIF_BMP, dib24.get(), bmp.c_str(), 0);
        FreeImage_Save(FIF_TIFF, dib24.get(), tif.c_str(), TIFF_NONE);
        const FiBitmap thumb(FreeImage_Rescale(dib24.get(), 64, 48, FILTER_BOX));
        FreeImage_Save(FIF_PNG, thumb.get(), small.c_str(), 0);
    }
    ~PhotoFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    PhotoFiles(const PhotoFiles&) = delete;
    PhotoFiles& operator=(const PhotoFiles&) = delete;
};

inline PhotoFiles& photoFiles() {
    static PhotoFiles f;
    return f;
}

} // namespace tl::bench
