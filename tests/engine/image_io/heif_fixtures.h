#pragma once
// HEIF and AVIF files written through libheif's encoders (x265 and libaom), for what the command
// line tools do not write: a picture's rotation and mirroring, several pictures of which one is
// the primary.
#include "image_fixtures.h"

#include <libheif/heif.h>
#include <memory>
#include <vector>

namespace tl::test {

// The picture as libheif's 8-bit RGB, encoded with the format's encoder at quality 90 (or
// losslessly), with the orientation given, into the context.
inline heif_image_handle* encodeInto(heif_context* ctx, const Bitmap32& picture,
                                     heif_compression_format format,
                                     heif_orientation orientation = heif_orientation_normal) {
    heif_image* image = nullptr;
    if (heif_image_create(picture.width, picture.height, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
            .code != heif_error_Ok)
        return nullptr;
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> owned(image, heif_image_release);
    heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8);
    int stride = 0;
    uint8_t* rgb = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c) rgb[y * stride + 3 * x + c] = picture.row(y)[4 * x + 2 - c];
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx, format, &encoder).code != heif_error_Ok)
        return nullptr;
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    heif_image_handle* handle = nullptr;
    const heif_error e = heif_context_encode_image(ctx, image, encoder, options, &handle);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    return e.code == heif_error_Ok ? handle : nullptr;
}

inline bool writeHeif(heif_context* ctx, const std::string& path) {
    return heif_context_write_to_file(ctx, path.c_str()).code == heif_error_Ok;
}

// One picture, as a file.
inline bool writeHeif(const Bitmap32& picture, heif_compression_format format,
                      const std::string& path,
                      heif_orientation orientation = heif_orientation_normal) {
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* h = encodeInto(ctx, picture, format, orientation);
    const bool ok = h && writeHeif(ctx, path);
    if (h) heif_image_handle_release(h);
    heif_context_free(ctx);
    return ok;
}

} // namespace tl::test
