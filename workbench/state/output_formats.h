#pragma once
// The output formats of a batch run, in the order of the format list: the list's text and the
// extension of the files written. The position is also handed to the image saver.
#include <array>
#include <string_view>

namespace tl {

struct OutputFormat {
    std::string_view text;
    std::string_view extension;
};

// New formats join at the end: settings files and list files keep positions, so earlier ones
// never move.
inline constexpr std::array<OutputFormat, 28> kOutputFormats{{
    {"GIF-64 Colors", "gif"},
    {"GIF-128 Colors", "gif"},
    {"GIF-256 Colors", "gif"},
    {"JPEG - Bad Quality", "jpg"},
    {"JPEG - Average Quality", "jpg"},
    {"JPEG - Normal Quality", "jpg"},
    {"JPEG - Good Quality", "jpg"},
    {"JPEG - Superb Quality", "jpg"},
    {"BMP - Windows Bitmap ", "bmp"}, // the trailing blank belongs to the text
    {"PNG - Portable Network Graphics", "png"},
    {"TGA - Targa Files", "tga"},
    {"TIF - Tag Image File Format", "tif"},
    {"PPM - Portable Pixelmap", "ppm"},
    {"PBM - Portable Bitmap", "pbm"},
    {"PGM - Portable Greymap", "pgm"},
    {"PCX - ZSoft Paintbrush", "pcx"},
    {"PSD - Photoshop", "psd"},
    {"SGI - Silicon Graphics", "sgi"},
    {"WebP - Bad Quality", "webp"},
    {"WebP - Average Quality", "webp"},
    {"WebP - Normal Quality", "webp"},
    {"WebP - Good Quality", "webp"},
    {"WebP - Superb Quality", "webp"},
    {"AVIF - Bad Quality", "avif"},
    {"AVIF - Average Quality", "avif"},
    {"AVIF - Normal Quality", "avif"},
    {"AVIF - Good Quality", "avif"},
    {"AVIF - Superb Quality", "avif"},
}};

} // namespace tl
