#pragma once
// The file extensions of step 1: the picture files the folder list accepts, the keys of the
// file-type icons, and which files the preview and the batch read with the picture loader
// instead of the image libraries. Every list is lower case; compare a file's extension after
// LowerExtension.
#include <array>
#include <string>
#include <string_view>

namespace tl {

// The 39 extensions the folder list shows.
inline constexpr std::array<std::string_view, 39> kAcceptedExtensions{
    "bmp", "jpg", "jpeg", "cut",  "lbm",  "pcd", "pic", "png", "ppm", "pbm", "pgm", "sgi", "tga",
    "vst", "vda", "icb",  "tif",  "tiff", "lif", "mng", "jng", "dcx", "psd", "pdd", "psp", "pix",
    "pxr", "xpm", "rgb",  "rgba", "bw",   "gif", "wmf", "emf", "dib", "koa", "ras", "iff", "pcx"};

// The 49 keys of the file-type icons (`lFormat`), in their sorted order.
inline constexpr std::array<std::string_view, 49> kIconExtensions{
    "bmp",   "bw",  "cur", "cut",  "dcx", "dds", "dib", "emf",  "gif", "icb", "iff",  "jng", "jpeg",
    "jpg",   "koa", "lbm", "lif",  "lmp", "mdl", "mng", "pbm",  "pcd", "pcx", "pdd",  "pgm", "pic",
    "pix",   "png", "pnm", "ppm",  "psd", "psp", "pxr", "ras",  "raw", "rgb", "rgba", "rle", "sgi",
    "targa", "tga", "tif", "tiff", "vda", "vst", "wal", "wbmp", "wmf", "xpm"};

// The path's extension (the text after the last dot of its last component) with the letters
// A to Z made lower case; other bytes, UTF-8 included, are kept.
std::string LowerExtension(const std::string& path);

bool IsAcceptedExtension(std::string_view lowerExtension);

// gif, wmf, emf and dib: read by the picture loader, not by LoadImageFile.
bool IsPictureLoaderExtension(std::string_view lowerExtension);

} // namespace tl
