/*
 * Maps a file's extension to the reader that takes it, the FreeImage format to read it as, and the
 * load flags for that reader. FindImageRoute lowercases the extension and scans the table from the
 * top, returning the first row that holds it, or null when none does. The pointer it returns
 * points into a table that lasts for the process's life.
 */
#include "engine/image_io/readers/image_routes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tl {

namespace {

// Tested top to bottom; the first row holding the extension decides. XPM goes to FreeImage
// because DevIL's XPM reader crashes on valid files.
constexpr std::array kRoutes{
    ImageRoute{"psp", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"pic", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"pix", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"pxr", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"xpm", Reader::FreeImage, FIF_XPM, 0},
    ImageRoute{"raw", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"dcx", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"dds", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"lif", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"wal", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"mdl", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"oil", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"lmp", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"sgi", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"bw", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"rgb", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"rgba", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"act", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"pal", Reader::DevIL, FIF_UNKNOWN, 0},
    ImageRoute{"bmp", Reader::FreeImage, FIF_BMP, 0},
    ImageRoute{"cut", Reader::FreeImage, FIF_CUT, 0},
    ImageRoute{"iff", Reader::FreeImage, FIF_IFF, 0},
    ImageRoute{"jpg", Reader::FreeImage, FIF_JPEG, JPEG_ACCURATE},
    ImageRoute{"jpeg", Reader::FreeImage, FIF_JPEG, JPEG_ACCURATE},
    ImageRoute{"koa", Reader::FreeImage, FIF_KOALA, 0},
    ImageRoute{"lbm", Reader::FreeImage, FIF_LBM, 0},
    ImageRoute{"mng", Reader::FreeImage, FIF_MNG, 0},
    ImageRoute{"pcd", Reader::FreeImage, FIF_PCD, 0},
    ImageRoute{"pcx", Reader::FreeImage, FIF_PCX, 0},
    ImageRoute{"png", Reader::FreeImage, FIF_PNG, 0},
    ImageRoute{"psd", Reader::FreeImage, FIF_PSD, 0},
    ImageRoute{"pdd", Reader::FreeImage, FIF_PSD, 0},
    ImageRoute{"ras", Reader::FreeImage, FIF_RAS, 0},
    ImageRoute{"tga", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    ImageRoute{"vda", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    ImageRoute{"icb", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    ImageRoute{"vst", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    ImageRoute{"targa", Reader::FreeImage, FIF_TARGA, TARGA_LOAD_RGB888},
    ImageRoute{"tif", Reader::FreeImage, FIF_TIFF, 0},
    ImageRoute{"tiff", Reader::FreeImage, FIF_TIFF, 0},
    ImageRoute{"wbmp", Reader::FreeImage, FIF_WBMP, 0},
    ImageRoute{"pbm", Reader::FreeImage, FIF_PBM, 0},
    ImageRoute{"pgm", Reader::FreeImage, FIF_PGM, 0},
    ImageRoute{"ppm", Reader::FreeImage, FIF_PPM, 0},
    ImageRoute{"jng", Reader::Jng, FIF_UNKNOWN, 0},
};

} // namespace

// Only the given extension is lowercased, so a row is found only if it is written in lowercase.
// For example, "JPG" becomes "jpg" and finds FreeImage with FIF_JPEG and JPEG_ACCURATE. Rows carry
// no dot, so ".png" or an empty string finds nothing.
const ImageRoute* FindImageRoute(const std::string& extension) {
    std::string lower = extension;
    // The cast to unsigned char keeps std::tolower defined for bytes above 127. The result follows
    // the C locale in effect.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // A linear scan of the 45 rows. Where an extension appears twice, the first row wins.
    for (const ImageRoute& r : kRoutes)
        if (r.extension == lower) return &r;
    // Null for an extension no row holds. The caller decides what that means.
    return nullptr;
}

} // namespace tl
