#pragma once
// libheif's objects owned: each freed or released by its own call when its owner goes.
#include <libheif/heif.h>
#include <memory>

namespace tl {

template <auto Release> struct HeifRelease {
    template <class T> void operator()(T* p) const { Release(p); }
};

using HeifContext = std::unique_ptr<heif_context, HeifRelease<heif_context_free>>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifRelease<heif_image_handle_release>>;
using HeifImage = std::unique_ptr<heif_image, HeifRelease<heif_image_release>>;
using HeifEncoder = std::unique_ptr<heif_encoder, HeifRelease<heif_encoder_release>>;
using HeifDecodingOptions =
    std::unique_ptr<heif_decoding_options, HeifRelease<heif_decoding_options_free>>;

} // namespace tl
