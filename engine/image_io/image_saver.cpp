#include "engine/image_io/image_saver.h"

#include "engine/image_io/devil_encoder.h"
#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/gif_writer.h"
#include "platform/core/file_io.h"

#include <array>
#include <vector>

namespace tl {

namespace {

using Bytes = std::vector<uint8_t>;

SaveResult failed(std::string reason) {
    return {SaveStatus::Failed, std::move(reason)};
}

// FreeImage encodes into one of its memory streams; the bytes are copied out before it closes.
bool encodeWithFreeImage(FREE_IMAGE_FORMAT format, FIBITMAP* dib, int flags, Bytes& out) {
    FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
    if (!memory) return false;
    BYTE* data = nullptr;
    DWORD size = 0;
    const bool ok = FreeImage_SaveToMemory(format, dib, memory, flags) &&
                    FreeImage_AcquireMemory(memory, &data, &size) && data && size > 0;
    if (ok) out.assign(data, data + size);
    FreeImage_CloseMemory(memory);
    return ok;
}

// PGM and PBM go through FreeImage: DevIL writes colour pixels into them.
bool encodeGreyOrBilevel(const Picture& picture, bool bilevel, Bytes& out, std::string& reason) {
    if (picture.kind != PictureKind::Bitmap || !picture.bitmap.holdsItsPixels()) {
        reason = "The picture holds no bitmap";
        return false;
    }
    InitFreeImage();
    FiBitmap dib;
    if (!FreeImage_DIB_From_BMP(picture.bitmap, dib)) {
        reason = FreeImageLastError();
        return false;
    }
    const FiBitmap converted(bilevel ? FreeImage_Threshold(dib.get(), 128)
                                     : FreeImage_ConvertToGreyscale(dib.get()));
    // FreeImage writes the palette index bits as they are, but in PBM a 1 is black.
    if (converted && bilevel && !FreeImage_Invert(converted.get())) {
        reason = "FreeImage could not invert the picture";
        return false;
    }
    if (!converted ||
        !encodeWithFreeImage(bilevel ? FIF_PBMRAW : FIF_PGMRAW, converted.get(), 0, out)) {
        reason = "FreeImage could not encode the picture";
        return false;
    }
    return true;
}

constexpr std::array<int, 5> kJpegFlags{JPEG_QUALITYBAD, JPEG_QUALITYAVERAGE, JPEG_QUALITYNORMAL,
                                        JPEG_QUALITYGOOD, JPEG_QUALITYSUPERB};

bool encodeJpeg(const Bitmap32& image, int flags, Bytes& out, std::string& reason) {
    InitFreeImage();
    // Straight to 24 bits: the same pixels as a 32-bit copy converted afterwards, in one pass,
    // into the bitmap of the thread's previous save when the size is the same.
    thread_local FiBitmap dib;
    if (!image.holdsItsPixels() || !FreeImage_DIB24_From_BMP(image, dib)) {
        reason = image.empty() ? "The persistent image holds no bitmap"
                               : "FreeImage could not take the picture";
        return false;
    }
    if (!encodeWithFreeImage(FIF_JPEG, dib.get(), flags, out)) {
        reason = "FreeImage could not encode the picture";
        return false;
    }
    return true;
}

} // namespace

SaveResult SaveImageFile(const PictureBox& box, const std::string& extension,
                         const std::string& path, bool overwrite, int16_t position) {
    const auto [folder, name] = folderAndEntry(path);
    std::string reason;
    const std::optional<Folder> dir = Folder::Open(folder, reason);
    if (!dir) return failed(reason);
    return SaveImageFile(box, extension, *dir, name, overwrite, position);
}

SaveResult SaveImageFile(const PictureBox& box, const std::string& extension, const Folder& folder,
                         const std::string& name, bool overwrite, int16_t position) {
    // An existing file with overwriting off: no library is even started.
    if (!overwrite && folder.Has(name)) return {SaveStatus::Skipped, "The file exists"};

    const bool devil = IsDevilOutputExtension(extension);
    const bool grey = extension == "pgm" || extension == "pbm";
    const bool gif = extension == "gif" && position >= 0 && position <= 2;
    const bool jpeg = extension == "jpg" && position >= 3 && position <= 7;
    if (extension == "gif" || extension == "jpg") {
        if (!gif && !jpeg) return failed("The output format does not match the extension");
    } else if (!devil && !grey) {
        return failed("The extension is not an output format");
    }

    // The whole file is made in memory first: the libraries' own writes are not checked, ours
    // are, and the old file is replaced only by a complete, synced new one.
    Bytes bytes;
    std::string reason;
    bool encoded = false;
    if (devil) {
        if (box.picture.kind == PictureKind::Bitmap)
            encoded = EncodeWithDevil(box.picture.bitmap, extension, bytes, reason);
        else
            reason = "The picture holds no bitmap";
    } else if (grey) {
        encoded = encodeGreyOrBilevel(box.picture, extension == "pbm", bytes, reason);
    } else if (gif) {
        encoded = GifWriter().EncodeGif(box.picture, 6 + position, bytes, reason);
    } else {
        encoded = encodeJpeg(box.image, kJpegFlags[size_t(position - 3)], bytes, reason);
    }
    if (!encoded) return failed(reason.empty() ? "The picture could not be encoded" : reason);

    // The outputs stay in their folder: a link planted at an output name is not followed.
    const WriteResult written = replaceFileIn(folder, name, bytes, overwrite);
    switch (written.status) {
    case WriteStatus::Written:
        return {SaveStatus::Written, {}};
    case WriteStatus::Exists:
        return {SaveStatus::Skipped, "The file exists"};
    case WriteStatus::Failed:
        break;
    }
    return failed(written.reason);
}

} // namespace tl
