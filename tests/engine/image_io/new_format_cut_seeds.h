#pragma once
// Cut-sweep seeds of today's formats: the seed picture written by each format's own tool (or,
// for floating-point and raw files, by FreeImage and by us), and what the whole file reads as
// given by the format's reference decoder (dwebp, heif-convert, opj_decompress, JxrDecApp,
// LibRaw's dcraw_emu; for OpenEXR and Radiance, FreeImage's Drago mapping of the samples
// written). Their data is compressed throughout, so every byte but the last is needed.
#include "cut_sweep_seeds.h"
#include "dng_fixtures.h"
#include "engine/image_io/freeimage_bridge.h"
#include "new_format_fixtures.h"
#include "temp_dir.h"

#include <string>

namespace tl::test {

// A picture FreeImage reads (a reference decoder's output), alpha dropped.
inline Bitmap32 readReference(const std::string& path) {
    InitFreeImage();
    Bitmap32 b;
    const FiBitmap dib(FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str(), 0));
    if (!dib || !FreeImage_BMP_From_DIB(dib.get(), b)) ADD_FAILURE() << "could not read " << path;
    return b;
}

inline std::string filledIn(std::string command, const std::string& in, const std::string& out) {
    command.replace(command.find("IN"), 2, in);
    command.replace(command.find("OUT"), 3, out);
    return command;
}

// The seed picture, each channel scaled by `eighths` / 8: a lossy coding or a tone mapping may
// turn a level of it into 231, the bright picture's, which a darker one does not.
inline Bitmap32 scaledSeed(int eighths) {
    return seedPicture([&](uint32_t i) {
        const uint32_t c = seedColour(i);
        const auto scaled = [&](int shift) { return (c >> shift & 0xFF) * uint32_t(eighths) / 8; };
        return rgb(scaled(16), scaled(8), scaled(0));
    });
}

inline bool holdsLevel(const Bitmap32& b, uint8_t level) {
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width * 4; ++x)
            if (x % 4 != 3 && b.row(y)[x] == level) return true;
    return false;
}

// The first seed `make` makes of the picture scaled by 8, 7 ... 4 eighths whose whole reading
// holds no 231.
template <class Make> CutSeed darkEnough(const Make& make) {
    CutSeed s;
    for (int eighths = 8; eighths >= 4; --eighths)
        if (s = make(scaledSeed(eighths)); !holdsLevel(s.picture, 231)) break;
    return s;
}

// The seed picture as a PNG and a PPM ("in.png", "in.ppm"), encoded by `encode` into a file
// named with `extension`, decoded by `decode` into a file named with `decoded`.
inline CutSeed toolSeed(const TempDir& d, const std::string& encode, const std::string& extension,
                        const std::string& decode, const std::string& decoded) {
    return darkEnough([&](const Bitmap32& picture) {
        const std::string file = d.file("seed." + extension), ref = d.file("ref." + decoded);
        EXPECT_TRUE(writeWithFreeImage(picture, FIF_PNG, d.file("in.png")));
        EXPECT_TRUE(writeWithFreeImage(picture, FIF_PPMRAW, d.file("in.ppm")));
        const std::string in = d.file(
            encode.find("heif-enc") == 0 || encode.find("avifenc") == 0 ? "in.png" : "in.ppm");
        EXPECT_TRUE(tool(filledIn(encode, in, file))) << encode;
        EXPECT_TRUE(tool(filledIn(decode, file, ref))) << decode;
        CutSeed s;
        s.file = readBytes(file);
        s.picture = readReference(ref);
        s.pixelsEnd = s.file.size();
        return s;
    });
}

// The seed picture as floats (its levels over 255), written by FreeImage as OpenEXR or Radiance;
// the whole file reads as those floats tone-mapped.
inline CutSeed floatSeed(const TempDir& d, FREE_IMAGE_FORMAT format) {
    InitFreeImage();
    return darkEnough([&](const Bitmap32& picture) {
        FiBitmap dib;
        EXPECT_TRUE(FreeImage_DIB_From_BMP(picture, dib));
        const FiBitmap floats(FreeImage_ConvertToRGBF(dib.get()));
        const std::string file = d.file("seed.float");
        EXPECT_TRUE(FreeImage_Save(format, floats.get(), file.c_str(), 0));
        // The samples as the file holds them: Radiance keeps 8 bits of mantissa, OpenEXR halves.
        const FiBitmap back(FreeImage_Load(format, file.c_str(), 0));
        const FiBitmap mapped(back ? FreeImage_ToneMapping(back.get(), FITMO_DRAGO03, 0, 0)
                                   : nullptr);
        CutSeed s;
        s.file = readBytes(file);
        if (!mapped || !FreeImage_BMP_From_DIB(mapped.get(), s.picture))
            ADD_FAILURE() << "no mapping";
        s.pixelsEnd = s.file.size();
        return s;
    });
}

// A DNG of two patches, developed by dcraw_emu as the raw road develops it (its PPM: FreeImage's
// TIFF reader frees the ICC profile dcraw_emu's TIFF carries before it copies it).
inline CutSeed rawSeed(const TempDir& d) {
    CutSeed s;
    s.file = dngFile(32, 24, twoPatches);
    const std::string file = d.file("seed.dng"), ref = d.file("ref.ppm");
    EXPECT_TRUE(writeBytes(file, s.file));
    EXPECT_TRUE(tool("dcraw_emu -w -W -g 2.222 4.5 -Z " + ref + " " + file));
    s.picture = readReference(ref);
    s.pixelsEnd = s.file.size();
    return s;
}

} // namespace tl::test
