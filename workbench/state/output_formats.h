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

inline constexpr std::array<OutputFormat, 18> kOutputFormats{{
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
}};

} // namespace tl
