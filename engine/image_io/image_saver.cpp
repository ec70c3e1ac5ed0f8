#include "engine/image_io/image_saver.h"

#include "engine/image_io/devil_image.h"
#include "engine/image_io/file_helpers.h"
#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/gif_writer.h"
#include "engine/image_io/temp_folder.h"

#include <IL/il.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace tl {

namespace {

SaveResult failed(std::string reason) {
    return {SaveStatus::Failed, std::move(reason)};
}

bool isDevilExtension(const std::string& e) {
    static constexpr std::array<const char*, 8> kDevil{"bmp", "png", "tga", "tif",
                                                       "ppm", "pcx", "psd", "sgi"};
    for (const char* d : kDevil)
        if (e == d) return true;
    return false;
}

bool pictureBitmap(const Picture& picture) {
    return picture.kind == PictureKind::Bitmap && !picture.bitmap.empty() &&
           picture.bitmap.pixels.size() >= size_t(picture.bitmap.stride()) * picture.bitmap.height;
}

// DevIL chooses the format from the file's extension.
bool writeWithDevil(const Picture& picture, const std::string& temp, std::string& reason) {
    if (!pictureBitmap(picture)) {
        reason = "The picture holds no bitmap";
        return false;
    }
    InitDevil();
    const Bitmap32& b = picture.bitmap;
    const DevilImage image;
    // DevIL's own buffer is filled directly: three bytes a pixel, rows bottom-up as DevIL keeps
    // them by default; no alpha is written.
    uint8_t* data =
        ilTexImage(ILuint(b.width), ILuint(b.height), 1, 3, IL_BGR, IL_UNSIGNED_BYTE, nullptr)
            ? ilGetData()
            : nullptr;
    if (!data) {
        reason = "DevIL could not take the picture";
        return false;
    }
    for (int32_t y = 0; y < b.height; ++y) {
        const uint8_t* src = b.row(y);
        uint8_t* dst = data + size_t(b.height - 1 - y) * size_t(b.width) * 3;
        for (int32_t x = 0; x < b.width; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    if (!ilSaveImage(temp.c_str())) {
        reason = "DevIL could not write the file";
        return false;
    }
    return true;
}

// PGM and PBM go through FreeImage: DevIL writes colour pixels into them.
bool writeGreyOrBilevel(const Picture& picture, bool bilevel, const std::string& temp,
                        std::string& reason) {
    if (!pictureBitmap(picture)) {
        reason = "The picture holds no bitmap";
        return false;
    }
    InitFreeImage();
    FiBitmap dib;
    if (!FreeImage_DIB_From_BMP(picture.bitmap, dib)) {
        reason = FreeImageLastError();
        return false;
    }
    const FiBitmap out(bilevel ? FreeImage_Threshold(dib.get(), 128)
                               : FreeImage_ConvertToGreyscale(dib.get()));
    // FreeImage writes the palette index bits as they are, but in PBM a 1 is black.
    if (out && bilevel && !FreeImage_Invert(out.get())) {
        reason = "FreeImage could not invert the picture";
        return false;
    }
    if (!out || !FreeImage_Save(bilevel ? FIF_PBMRAW : FIF_PGMRAW, out.get(), temp.c_str(), 0)) {
        reason = "FreeImage could not write the file";
        return false;
    }
    return true;
}

constexpr std::array<int, 5> kJpegFlags{JPEG_QUALITYBAD, JPEG_QUALITYAVERAGE, JPEG_QUALITYNORMAL,
                                        JPEG_QUALITYGOOD, JPEG_QUALITYSUPERB};

bool writeJpeg(const Bitmap32& image, int flags, const std::string& temp, std::string& reason) {
    InitFreeImage();
    // Straight to 24 bits: the same pixels as a 32-bit copy converted afterwards, in one pass,
    // into the bitmap of the previous save when the size is the same (saves are not re-entrant).
    static FiBitmap dib;
    if (!FreeImage_DIB24_From_BMP(image, dib)) {
        reason = image.empty() ? "The persistent image holds no bitmap"
                               : "FreeImage could not take the picture";
        return false;
    }
    if (!FreeImage_Save(FIF_JPEG, dib.get(), temp.c_str(), flags)) {
        reason = "FreeImage could not write the file";
        return false;
    }
    return true;
}

// Moves the finished file to the path. With overwrite off an existing file is never replaced,
// even one that appeared while the new file was being written.
SaveResult commit(const std::string& temp, const std::string& path, bool overwrite) {
    if (overwrite) {
        struct stat old {};
        const bool hadOld = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        if (std::rename(temp.c_str(), path.c_str()) != 0)
            return failed(std::string("The file could not be replaced: ") + std::strerror(errno));
        if (hadOld) chmod(path.c_str(), old.st_mode & 07777); // keep the old file's rights
        return {SaveStatus::Written, {}};
    }
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return {SaveStatus::Written, {}};
    if (errno == EEXIST) return {SaveStatus::Skipped, "The file exists"};
    if (errno == EINVAL || errno == ENOSYS) { // a file system without the no-replace move
        if (link(temp.c_str(), path.c_str()) == 0) return {SaveStatus::Written, {}};
        if (errno == EEXIST) return {SaveStatus::Skipped, "The file exists"};
    }
    return failed(std::string("The file could not be moved into place: ") + std::strerror(errno));
}

} // namespace

SaveResult SaveImageFile(const PictureBox& box, const std::string& extension,
                         const std::string& path, bool overwrite, int16_t position) {
    if (!overwrite && FileExists(path)) return {SaveStatus::Skipped, "The file exists"};

    const bool devil = isDevilExtension(extension);
    const bool grey = extension == "pgm" || extension == "pbm";
    const bool gif = extension == "gif" && position >= 0 && position <= 2;
    const bool jpeg = extension == "jpg" && position >= 3 && position <= 7;
    if (extension == "gif" || extension == "jpg") {
        if (!gif && !jpeg) return failed("The output format does not match the extension");
    } else if (!devil && !grey) {
        return failed("The extension is not an output format");
    }

    // The new file is made beside its destination, so moving it there cannot fail half-way.
    std::filesystem::path dest(path);
    const std::string folder =
        dest.has_parent_path() ? dest.parent_path().string() : std::string(".");
    const ScopedTempFolder staging(folder);
    if (!staging.ok()) return failed("No temporary file can be made in the destination folder");
    const std::string temp = staging.path() + "new." + extension;

    std::string reason;
    bool written = false;
    if (devil)
        written = writeWithDevil(box.picture, temp, reason);
    else if (grey)
        written = writeGreyOrBilevel(box.picture, extension == "pbm", temp, reason);
    else if (gif)
        written = GifWriter().SaveGif(box.picture, temp, 6 + position, reason);
    else
        written = writeJpeg(box.image, kJpegFlags[size_t(position - 3)], temp, reason);
    if (!written) return failed(reason.empty() ? "The file could not be written" : reason);
    return commit(temp, path, overwrite);
}

} // namespace tl
