/*
 * Decodes a HEIF or AVIF file's primary picture from memory into the caller's target as rows of
 * blue, green, red and a zero byte. parse starts the decoders, reads the file's boxes into a
 * libheif context without copying the bytes (so they must outlive the context) and takes the
 * primary handle. ReadHeif then checks the declared size against the cap, decodes under a
 * HeifPictureLimit sized from the ispe box, checks the form of the plane it gets, and reorders the
 * channels into the target. Refusals made once libheif has decoded also mark the library as
 * failed.
 */
#include "engine/image_io/readers/heif_read.h"

#include "engine/image_io/heif_owners.h"
#include "engine/image_io/readers/header_check.h"
#include "engine/image_io/readers/heif_codecs.h"

#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <string>

namespace tl {

namespace {

// Empty when libheif gave no message or an empty one, so a reason reads whole with or without it.
std::string said(const heif_error& e) {
    return e.message && *e.message ? std::string(" (libheif: ") + e.message + ")" : std::string();
}

// The file parsed (its boxes, not its pictures) and its primary picture, or why not.
struct Parsed {
    HeifContext context;
    HeifHandle primary;
    std::string refusal;
};

Parsed parse(const uint8_t* bytes, size_t size) {
    // Runs before the context exists, so the context decodes with the thread-free decoders rather
    // than libheif's own.
    InitHeifDecoders();
    Parsed p;
    p.context.reset(heif_context_alloc());
    if (!p.context) {
        p.refusal = LoadReason("Not enough memory to read the HEIF file");
        return p;
    }
    // Tiles of a grid are decoded here, one after another, not on threads of libheif's.
    heif_context_set_max_decoding_threads(p.context.get(), 0);
    heif_error e =
        heif_context_read_from_memory_without_copy(p.context.get(), bytes, size, nullptr);
    if (e.code != heif_error_Ok) {
        p.refusal = LoadReason("The HEIF file's boxes cannot be read" + said(e));
        return p;
    }
    heif_image_handle* handle = nullptr;
    e = heif_context_get_primary_image_handle(p.context.get(), &handle);
    // The handle is owned before the error is tested, so it is released whichever way the call
    // went.
    p.primary.reset(handle);
    if (e.code != heif_error_Ok || !handle)
        p.refusal = LoadReason("The HEIF file has no primary picture" + said(e));
    return p;
}

// libraryFailed stays false for refusals made before any decoding, when no library has worked on
// the pixels.
DecodeResult refused(std::string reason, bool libraryFailed = false) {
    DecodeResult r;
    r.reason = std::move(reason);
    r.libraryFailed = libraryFailed;
    return r;
}

} // namespace

DecodeResult ReadHeif(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    const Parsed p = parse(bytes, size);
    if (!p.refusal.empty()) return refused(p.refusal);
    std::string reason;
    // A picture must declare its size (its "ispe" box): libheif reads on without one and sizes
    // what it allocates from the coded data alone.
    const int ispeWidth = heif_image_handle_get_ispe_width(p.primary.get());
    const int ispeHeight = heif_image_handle_get_ispe_height(p.primary.get());
    if (ispeWidth <= 0 || ispeHeight <= 0)
        return refused(LoadReason("The HEIF picture does not declare its size"));
    // Both sizes are checked: the handle's size has rotation and crop applied, so it can differ
    // from the ispe one.
    if (TooLarge(heif_image_handle_get_width(p.primary.get()),
                 heif_image_handle_get_height(p.primary.get()), reason) ||
        TooLarge(ispeWidth, ispeHeight, reason))
        return refused(reason);

    const HeifDecodingOptions options(heif_decoding_options_alloc());
    if (!options) return refused(LoadReason("Not enough memory to decode the HEIF picture"));
    options->ignore_transformations = 0; // rotation, mirroring and crop are part of the picture
    options->convert_hdr_to_8bit = 1;    // deeper samples keep their top 8 bits
    options->strict_decoding = 1;        // no tile or plane made up where its data fails
    heif_image* decoded = nullptr;
    // Must live across heif_decode_image. Decoded pictures may then exceed the ispe size by at
    // most 64 pixels each way.
    const HeifPictureLimit limit(ispeWidth, ispeHeight);
    const heif_error e = heif_decode_image(p.primary.get(), &decoded, heif_colorspace_RGB,
                                           heif_chroma_interleaved_RGB, options.get());
    // Owned before the error is tested, so a picture handed back with an error is still released.
    const HeifImage image(decoded);
    if (e.code != heif_error_Ok || !image)
        return refused(LoadReason("The HEIF picture could not be decoded" + said(e)), true);

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* rgb =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // A row must hold three bytes a pixel: a width of 100 needs a stride of at least 300. Anything
    // but 24 bits is not 8-bit interleaved RGB.
    if (!rgb || width <= 0 || height <= 0 || stride < width * 3 ||
        heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != 24)
        return refused(LoadReason("libheif gave the HEIF picture in an unexpected form"), true);
    // Checked again because transformations and the 64-pixel allowance can make the decoded size
    // differ from the declared one.
    if (TooLarge(width, height, reason)) return refused(reason, true);
    uint8_t* out = target(width, height);
    if (!out)
        return refused(LoadReason("Not enough memory for a picture of " + std::to_string(width) +
                                  " x " + std::to_string(height) + " pixels"));
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = rgb + ptrdiff_t(y) * stride;
        // Target rows are packed, width * 4 bytes each, while source rows step by stride. The
        // offsets are computed in ptrdiff_t and size_t, not int.
        uint8_t* d = out + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, s += 3, d += 4) {
            // Source bytes 10, 20, 30 (red, green, blue) become 30, 20, 10, 0.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = 0;
        }
    }
    DecodeResult r;
    r.ok = true;
    r.width = width;
    r.height = height;
    // Reports the file's depth: alpha counts here even though it is dropped from the pixels.
    r.bpp = heif_image_handle_has_alpha_channel(p.primary.get()) ? 32 : 24;
    return r;
}

} // namespace tl
