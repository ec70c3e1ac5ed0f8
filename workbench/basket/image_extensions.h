#pragma once
// The file extensions of step 1: the picture files the folder list accepts, the keys of the
// file-type icons, and which files the preview and the batch read with the picture loader
// instead of the image libraries. Every list is lower case; compare a file's extension after
// LowerExtension.
#include <array>
#include <string>
#include <string_view>

namespace tl {

// The extensions the folder list shows: the 39 it always showed, then those of today's formats
// (WebP, HEIF, AVIF, JPEG 2000, JPEG XR, OpenEXR, Radiance and the cameras' raw files).
inline constexpr std::array<std::string_view, 93> kAcceptedExtensions{
    "bmp", "jpg", "jpeg", "cut",  "lbm",  "pcd",  "pic",  "png", "ppm", "pbm",  "pgm", "sgi",
    "tga", "vst", "vda",  "icb",  "tif",  "tiff", "lif",  "mng", "jng", "dcx",  "psd", "pdd",
    "psp", "pix", "pxr",  "xpm",  "rgb",  "rgba", "bw",   "gif", "wmf", "emf",  "dib", "koa",
    "ras", "iff", "pcx",  "webp", "heic", "heif", "avif", "jp2", "j2k", "j2c",  "jpc", "jxr",
    "wdp", "hdp", "exr",  "hdr",  "3fr",  "arw",  "bay",  "bmq", "cap", "cine", "cr2", "cr3",
    "crw", "cs1", "dc2",  "dcr",  "dng",  "drf",  "dsc",  "erf", "fff", "ia",   "iiq", "k25",
    "kc2", "kdc", "mdc",  "mef",  "mos",  "mrw",  "nef",  "nrw", "orf", "pef",  "ptx", "pxn",
    "qtk", "raf", "rdc",  "rw2",  "rwl",  "sr2",  "srf",  "srw", "sti"};

// The keys of the file-type icons, the 49 of the old list and those of today's formats, sorted.
inline constexpr std::array<std::string_view, 103> kIconExtensions{
    "3fr", "arw", "avif", "bay", "bmp",  "bmq",  "bw",   "cap",   "cine", "cr2", "cr3",  "crw",
    "cs1", "cur", "cut",  "dc2", "dcr",  "dcx",  "dds",  "dib",   "dng",  "drf", "dsc",  "emf",
    "erf", "exr", "fff",  "gif", "hdp",  "hdr",  "heic", "heif",  "ia",   "icb", "iff",  "iiq",
    "j2c", "j2k", "jng",  "jp2", "jpc",  "jpeg", "jpg",  "jxr",   "k25",  "kc2", "kdc",  "koa",
    "lbm", "lif", "lmp",  "mdc", "mdl",  "mef",  "mng",  "mos",   "mrw",  "nef", "nrw",  "orf",
    "pbm", "pcd", "pcx",  "pdd", "pef",  "pgm",  "pic",  "pix",   "png",  "pnm", "ppm",  "psd",
    "psp", "ptx", "pxn",  "pxr", "qtk",  "raf",  "ras",  "raw",   "rdc",  "rgb", "rgba", "rle",
    "rw2", "rwl", "sgi",  "sr2", "srf",  "srw",  "sti",  "targa", "tga",  "tif", "tiff", "vda",
    "vst", "wal", "wbmp", "wdp", "webp", "wmf",  "xpm"};

// The path's extension (the text after the last dot of its last component) with the letters
// A to Z made lower case; other bytes, UTF-8 included, are kept.
std::string LowerExtension(const std::string& path);

bool IsAcceptedExtension(std::string_view lowerExtension);

// gif, wmf, emf and dib: read by the picture loader, not by LoadImageFile.
bool IsPictureLoaderExtension(std::string_view lowerExtension);

} // namespace tl
