#include "engine/image_io/image_loader.h"

#include "engine/image_io/devil_image.h"
#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/temp_folder.h"
#include "platform/core/child_process.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tl {

namespace {

enum class Reader { FreeImage, DevIL, Jng };

struct Route {
    std::string_view extension;
    Reader reader;
    FREE_IMAGE_FORMAT format; // for the FreeImage rows
    int flags;
};

// Tested top to bottom; the first row holding the extension decides. XPM goes to FreeImage
// because DevIL's XPM reader crashes on valid files.
constexpr std::array kRoutes{
    Route{"psp", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"pic", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"pix", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"pxr", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"xpm", Reader::FreeImage, FIF_XPM, 0},
    Route{"raw", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"dcx", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"dds", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"lif", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"wal", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"mdl", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"oil", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"lmp", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"sgi", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"bw", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"rgb", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"rgba", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"act", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"pal", Reader::DevIL, FIF_UNKNOWN, 0},
    Route{"bmp", Reader::FreeImage, FIF_BMP, 0},
    Route{"cut", Reader::FreeImage, FIF_CUT, 0},
    Route{"iff", Reader::FreeImage, FIF_IFF, 0},
    Route{"jpg", Reader::FreeImage, FIF_JPEG, JPEG_ACCURATE},
    Route{"jpeg", Reader::FreeImage, FIF_JPEG, JPEG_ACCURATE},
    Route{"koa", Reader::FreeImage, FIF_KOALA, 0},
    Route{"lbm", Reader::FreeImage, FIF_LBM, 0},
    Route{"mng", Reader::FreeImage, FIF_MNG, 0},
    Route{"pcd", Reader::FreeImage, FIF_PCD, 0},
    Route{"pcx", Reader::FreeImage, FIF_PCX, 0},
    Route{"png", Reader::FreeImage, FIF_PNG, 0},
    Route{"psd", Reader::FreeImage, FIF_PSD, 0},
    Route{"pdd", Reader::FreeImage, FIF_PSD, 0},
    Route{"ras", Reader::FreeImage, FIF_RAS, 0},
    Route{"tga", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    Route{"vda", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    Route{"icb", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    Route{"vst", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    Route{"targa", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    Route{"tif", Reader::FreeImage, FIF_TIFF, 0},
    Route{"tiff", Reader::FreeImage, FIF_TIFF, 0},
    Route{"wbmp", Reader::FreeImage, FIF_WBMP, 0},
    Route{"pbm", Reader::FreeImage, FIF_PBM, 0},
    Route{"pgm", Reader::FreeImage, FIF_PGM, 0},
    Route{"ppm", Reader::FreeImage, FIF_PPM, 0},
    Route{"jng", Reader::Jng, FIF_UNKNOWN, 0},
};

const Route* findRoute(const std::string& extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const Route& r : kRoutes)
        if (r.extension == lower) return &r;
    return nullptr;
}

bool isolatedLoads = true;
int32_t childTimeoutMs = 30000;
// Larger pictures than this (1 GiB of pixels) are refused rather than allocated.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

struct Decoded {
    Bitmap32 bitmap;
    int32_t bpp = 0;
};

FiBitmap loadWithDevil(const std::string& path) {
    // DevIL writes the picture as a BMP file in the private folder, which FreeImage then reads.
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) {
        SetFreeImageError("[LoadImageFile] Could not make a private temporary folder", true);
        return nullptr;
    }
    const std::string temp = folder + "4546643";
    {
        DevilImage image;
        if (!ilLoadImage(path.c_str())) {
            SetFreeImageError("[LoadImageFile] DevIL could not read the file", true);
            return nullptr;
        }
        std::remove(temp.c_str()); // DevIL never writes over a file
        if (!ilSave(IL_BMP, temp.c_str())) {
            std::remove(temp.c_str());
            SetFreeImageError("[LoadImageFile] DevIL could not write the intermediate file", true);
            return nullptr;
        }
    }
    FiBitmap dib(FreeImage_Load(FIF_BMP, temp.c_str(), 0));
    std::remove(temp.c_str());
    return dib;
}

// Reads the file into a FreeImage bitmap with the route's reader.
FiBitmap read(const Route& route, const std::string& path, int32_t& bpp) {
    FiBitmap dib;
    switch (route.reader) {
    case Reader::FreeImage:
        dib.reset(FreeImage_Load(route.format, path.c_str(), route.flags));
        break;
    case Reader::Jng: {
        const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 16);
        if (format != FIF_UNKNOWN) dib.reset(FreeImage_Load(format, path.c_str(), 0));
        break;
    }
    case Reader::DevIL:
        dib = loadWithDevil(path);
        break;
    }
    if (!dib) {
        SetFreeImageError("[LoadImageFile] The file could not be read", true);
        return nullptr;
    }
    const int64_t pixels = int64_t(FreeImage_GetWidth(dib.get())) * FreeImage_GetHeight(dib.get());
    if (pixels > kMaxPixels) {
        SetFreeImageError("[LoadImageFile] The picture is too large", true);
        return nullptr;
    }
    bpp = int32_t(FreeImage_GetBPP(dib.get()));
    return dib;
}

// Decodes in this process.
bool decode(const Route& route, const std::string& path, Decoded& out) {
    const FiBitmap dib = read(route, path, out.bpp);
    return dib && FreeImage_BMP_From_DIB(dib.get(), out.bitmap);
}

struct ResultHeader {
    uint32_t magic = 0x544C4C44; // marks a header written by our own child
    int32_t ok = 0;
    int32_t width = 0, height = 0, bpp = 0;
    uint32_t reasonLength = 0;
};

// Decodes in a child process; the pixels come back through shared memory.
bool decodeIsolated(const Route& route, const std::string& path, Decoded& out) {
    std::string reason;
    const bool done = RunInChild(
        [&](ChildChannel& channel) {
            // The pixels are converted straight into the shared block.
            ResultHeader h;
            const FiBitmap dib = read(route, path, h.bpp);
            h.ok = dib && FreeImage_ConvertToBgr0(dib.get(),
                                                  [&](int32_t w, int32_t hh) {
                                                      h.width = w;
                                                      h.height = hh;
                                                      return channel.createBlock(size_t(w) *
                                                                                 size_t(hh) * 4);
                                                  })
                       ? 1
                       : 0;
            const std::string& why = FreeImageLastError();
            h.reasonLength = uint32_t(std::min<size_t>(why.size(), 4096));
            return channel.write(&h, sizeof h) && channel.write(why.data(), h.reasonLength);
        },
        [&](ChildChannel& channel) {
            ResultHeader h;
            if (!channel.read(&h, sizeof h) || h.magic != ResultHeader{}.magic ||
                h.reasonLength > 4096)
                return false;
            reason.resize(h.reasonLength);
            if (!channel.read(reason.data(), reason.size())) return false;
            if (!h.ok) return false;
            if (h.width <= 0 || h.height <= 0 || int64_t(h.width) * h.height > kMaxPixels)
                return false;
            const size_t bytes = size_t(h.width) * size_t(h.height) * 4;
            const uint8_t* block = channel.block(bytes);
            if (!block) return false;
            out.bitmap.width = h.width;
            out.bitmap.height = h.height;
            out.bitmap.pixels.assign(block, block + bytes);
            out.bpp = h.bpp;
            return true;
        },
        childTimeoutMs);
    if (!done) {
        out = Decoded();
        SetFreeImageError(reason.empty() ? "[LoadImageFile] The file could not be read" : reason,
                          true);
    }
    return done;
}

} // namespace

void SetLoaderIsolation(bool isolated) {
    isolatedLoads = isolated;
}

void SetLoaderTimeout(int32_t milliseconds) {
    childTimeoutMs = milliseconds > 0 ? milliseconds : 1;
}

Bitmap32 LoadImageFile(const std::string& path, const std::string& extension) {
    InitFreeImage();
    FreeImageLastError().clear();
    const Route* route = findRoute(extension);
    if (!route) return {};
    if (route->reader == Reader::DevIL) InitDevil(); // once, before any child is made
    Decoded d;
    const bool ok = isolatedLoads ? decodeIsolated(*route, path, d) : decode(*route, path, d);
    // A child that died between writing and removing the intermediate file leaves it behind.
    if (route->reader == Reader::DevIL && isolatedLoads) {
        const std::string folder = PrivateTempFolder();
        if (!folder.empty()) std::remove((folder + "4546643").c_str());
    }
    if (!ok || d.bitmap.empty()) return {};
    LoadedWidth = d.bitmap.width;
    LoadedHeight = d.bitmap.height;
    LoadedBpp = d.bpp;
    return std::move(d.bitmap);
}

} // namespace tl
