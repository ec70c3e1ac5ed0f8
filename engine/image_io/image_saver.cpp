/*
 * Saves a picture box to an image file in two steps: encode the whole file into a byte vector,
 * then have replaceFileIn put it into a folder. encoderFor maps an extension and position to one
 * encoder, and SaveImageFile and SaveImageFileReads both switch on it, so they agree on which
 * formats exist and which part of the box each one reads. FreeImage encodes JPEG, PGM and PBM,
 * libwebp encodes WebP and libheif encodes AVIF; DevIL and GifWriter take the rest. The path
 * overload only opens the folder and hands the work to the folder overload.
 */
#include "engine/image_io/image_saver.h"

#include "engine/image_io/devil_encoder.h"
#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/gif_writer.h"
#include "engine/image_io/heif_owners.h"
#include "platform/core/file_io.h"

#include <array>
#include <libheif/heif.h>
#include <memory>
#include <vector>
#include <webp/encode.h>

namespace tl {

namespace {

using Bytes = std::vector<uint8_t>;

SaveResult failed(std::string reason) {
    return {SaveStatus::Failed, std::move(reason)};
}

// FreeImage encodes into one of its memory streams; the bytes are copied out before it closes.
bool encodeWithFreeImage(FREE_IMAGE_FORMAT format, FIBITMAP* dib, int flags, Bytes& out) {
    // A stream opened with no buffer grows as FreeImage writes into it; an encode that yields zero
    // bytes counts as a failure, and `out` is only assigned on success.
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
    // Checked before FreeImage is started, so a box that holds no pixels of its own never reaches
    // the conversion.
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
    // Either conversion may give null, which the test below turns into the encode failure.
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

// Indexed by position - 3, so position 3 is bad quality and 7 is superb.
constexpr std::array<int, 5> kJpegFlags{JPEG_QUALITYBAD, JPEG_QUALITYAVERAGE, JPEG_QUALITYNORMAL,
                                        JPEG_QUALITYGOOD, JPEG_QUALITYSUPERB};

bool encodeJpeg(const Bitmap32& image, int flags, Bytes& out, std::string& reason) {
    InitFreeImage();
    // Straight to 24 bits: the same pixels as a 32-bit copy converted afterwards, in one pass,
    // into storage the thread keeps for its next save.
    thread_local std::vector<uint8_t> storage;
    const FiBitmap dib = FreeImage_DIB24_Over(image, storage);
    if (!dib) {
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

// The qualities of the five choices of lossy formats, bad to superb, as JPEG's flags have them.
constexpr std::array<int, 5> kQualities{10, 25, 50, 75, 100};

// WebP through libwebp: lossy, the fourth byte not taken for alpha.
bool encodeWebp(const Bitmap32& image, int quality, Bytes& out, std::string& reason) {
    WebPConfig config;
    WebPPicture picture;
    // This return leaves `reason` empty, so the caller reports "The picture could not be encoded".
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
    config.quality = float(quality);
    picture.use_argb = 1;
    picture.width = image.width;
    picture.height = image.height;
    WebPMemoryWriter memory;
    WebPMemoryWriterInit(&memory);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &memory;
    // The && order matters: the pixel buffer is only read once holdsItsPixels and !empty have
    // passed.
    const bool ok = image.holdsItsPixels() && !image.empty() && WebPValidateConfig(&config) &&
                    WebPPictureImportBGRX(&picture, image.pixels.data(), image.stride()) &&
                    WebPEncode(&config, &picture);
    if (ok)
        out.assign(memory.mem, memory.mem + memory.size);
    else
        reason = image.empty() ? "The persistent image holds no bitmap"
                               : "libwebp could not encode the picture";
    // Reached on success and failure alike, so the picture and the writer's buffer are freed on
    // both paths after init.
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&memory);
    return ok;
}

// libheif's write callback: heif_context_write passes the Bytes vector through the last argument,
// and each chunk is appended to it in order.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* bytes) {
    const auto* b = static_cast<const uint8_t*>(data);
    static_cast<Bytes*>(bytes)->insert(static_cast<Bytes*>(bytes)->end(), b, b + size);
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// AVIF through libheif and its AV1 encoder (libaom).
bool encodeAvif(const Bitmap32& image, int quality, Bytes& out, std::string& reason) {
    // Set first so that every bare `return false` below carries a reason; only the empty-image
    // case replaces it.
    reason = "libheif could not encode the picture";
    if (!image.holdsItsPixels() || image.empty()) {
        reason = "The persistent image holds no bitmap";
        return false;
    }
    const HeifContext ctx(heif_context_alloc());
    heif_image* made = nullptr;
    if (!ctx || heif_image_create(image.width, image.height, heif_colorspace_RGB,
                                  heif_chroma_interleaved_RGB, &made)
                        .code != heif_error_Ok)
        return false;
    const HeifImage picture(made);
    if (heif_image_add_plane(made, heif_channel_interleaved, image.width, image.height, 8).code !=
        heif_error_Ok)
        return false;
    int stride = 0;
    uint8_t* rgb = heif_image_get_plane(made, heif_channel_interleaved, &stride);
    if (!rgb) return false;
    // Drops the fourth byte and reverses the order: a source pixel B, G, R, 0 becomes R, G, B.
    // Destination rows are addressed by libheif's stride, which may exceed width * 3.
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* s = image.row(y);
        uint8_t* d = rgb + ptrdiff_t(y) * stride;
        for (int32_t x = 0; x < image.width; ++x, s += 4, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    heif_encoder* found = nullptr;
    if (heif_context_get_encoder_for_format(ctx.get(), heif_compression_AV1, &found).code !=
        heif_error_Ok)
        return false;
    const HeifEncoder encoder(found);
    heif_writer writer{1, appendBytes};
    Bytes bytes;
    // An encode that writes no bytes is treated as a failure, and `out` is only replaced after
    // everything succeeds.
    if (heif_encoder_set_lossy_quality(found, quality).code != heif_error_Ok ||
        heif_context_encode_image(ctx.get(), made, found, nullptr, nullptr).code != heif_error_Ok ||
        heif_context_write(ctx.get(), &writer, &bytes).code != heif_error_Ok || bytes.empty())
        return false;
    out = std::move(bytes);
    return true;
}

// Which encoder an extension and a position go to; GIF, JPEG, WebP and AVIF only at their own
// positions.
enum class Encoder { Devil, Grey, Gif, Jpeg, Webp, Avif, WrongPosition, None };
// Only the four formats with quality or colour choices check the position; any other extension the
// encoders take is accepted at every position. For example, "jpg" at 5 → Jpeg, "jpg" at 9 →
// WrongPosition, "gif" at 2 → Gif.
Encoder encoderFor(const std::string& extension, int16_t position) {
    const auto at = [&](int16_t first, int16_t last, Encoder e) {
        return position >= first && position <= last ? e : Encoder::WrongPosition;
    };
    if (extension == "gif") return at(0, 2, Encoder::Gif);
    if (extension == "jpg") return at(3, 7, Encoder::Jpeg);
    if (extension == "webp") return at(18, 22, Encoder::Webp);
    if (extension == "avif") return at(23, 27, Encoder::Avif);
    if (IsDevilOutputExtension(extension)) return Encoder::Devil;
    if (extension == "pgm" || extension == "pbm") return Encoder::Grey;
    return Encoder::None;
}

} // namespace

// Uses the same mapping as SaveImageFile, so a caller can prepare just the part of the box the
// save will read; a mismatched or unknown extension reads Nothing.
SaveReads SaveImageFileReads(const std::string& extension, int16_t position) {
    switch (encoderFor(extension, position)) {
    case Encoder::Jpeg:
    case Encoder::Webp:
    case Encoder::Avif:
        return SaveReads::Image;
    case Encoder::Devil:
    case Encoder::Grey:
    case Encoder::Gif:
        return SaveReads::Picture;
    case Encoder::WrongPosition:
    case Encoder::None:
        break;
    }
    return SaveReads::Nothing;
}

// The path is split into folder and entry, and a folder that cannot be opened fails with the
// reason Folder::Open gave.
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

    // The extension and position are checked before anything is encoded, and each mismatch gets
    // its own message.
    const Encoder encoder = encoderFor(extension, position);
    if (encoder == Encoder::WrongPosition)
        return failed("The output format does not match the extension");
    if (encoder == Encoder::None) return failed("The extension is not an output format");

    // The whole file is made in memory first: the libraries' own writes are not checked, ours
    // are, and the old file is replaced only by a complete, synced new one.
    Bytes bytes;
    std::string reason;
    bool encoded = false;
    switch (encoder) {
    case Encoder::Devil:
        // DevIL only takes a bitmap picture; other picture kinds fail here with a reason.
        if (box.picture.kind == PictureKind::Bitmap)
            encoded = EncodeWithDevil(box.picture.bitmap, extension, bytes, reason);
        else
            reason = "The picture holds no bitmap";
        break;
    case Encoder::Grey:
        encoded = encodeGreyOrBilevel(box.picture, extension == "pbm", bytes, reason);
        break;
    case Encoder::Gif:
        // 6 + position gives 6, 7 or 8 for positions 0 to 2, matching 2^6 = 64, 2^7 = 128 and 2^8
        // = 256 colours.
        encoded = GifWriter().EncodeGif(box.picture, 6 + position, bytes, reason);
        break;
    case Encoder::Webp:
        // encoderFor has already held the position to 18–22, so the index stays within 0–4; the
        // same holds for AVIF (23–27) and JPEG (3–7).
        encoded = encodeWebp(box.image, kQualities[size_t(position - 18)], bytes, reason);
        break;
    case Encoder::Avif:
        encoded = encodeAvif(box.image, kQualities[size_t(position - 23)], bytes, reason);
        break;
    case Encoder::Jpeg:
        encoded = encodeJpeg(box.image, kJpegFlags[size_t(position - 3)], bytes, reason);
        break;
    case Encoder::WrongPosition:
    case Encoder::None:
        break;
    }
    // A failing encoder that gave no reason still yields a non-empty one.
    if (!encoded) return failed(reason.empty() ? "The picture could not be encoded" : reason);

    // The outputs stay in their folder: a link planted at an output name is not followed.
    const WriteResult written = replaceFileIn(folder, name, bytes, overwrite);
    // Exists can still come back with overwriting off when a file appears at the name after the
    // check at the top; that is reported as Skipped, like the early case.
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
