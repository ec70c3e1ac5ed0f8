/*
 * Registers two libheif decoder plugins, for HEVC through libde265 and for AV1 through dav1d, each
 * decoding on the calling thread. libheif creates a decoder, pushes the coded data, then asks for
 * the picture. Both plugins describe the decoded planes as Planes and Colour and copy them through
 * toHeifImage into a new heif_image. The pictures they may make are held to a thread-local limit:
 * the cap by default, narrowed while a HeifPictureLimit lives on that thread, and restored when it
 * ends. InitHeifDecoders must run before libheif decodes with these plugins, and it registers them
 * once.
 */
#include "engine/image_io/readers/heif_codecs.h"

#include "engine/image_io/readers/reader_contract.h"

#include <algorithm>
#include <cstring>
#include <dav1d/dav1d.h>
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <mutex>
#include <new>
#include <vector>

namespace tl {

namespace {

// Ahead of libheif's own plugins (100 for libde265, 150 for dav1d, 100 for libaom).
constexpr int kPriority = 1000;

// Static arrays, so the message pointers a heif_error carries stay valid after the call returns.
const char kOk[] = "Success";
const char kNoPicture[] = "The coded data gave no picture";
const char kNoMemory[] = "Not enough memory to decode the picture";
const char kCutData[] = "The coded data ends inside a unit";
const char kBadLayout[] = "The coded picture has a layout no reader here takes";

heif_error ok() {
    return {heif_error_Ok, heif_suberror_Unspecified, kOk};
}
heif_error failed(const char* why) {
    return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, why};
}

// The largest picture a decoder may make now: the cap, or less while a HeifPictureLimit lives.
constexpr int64_t kLargestBlock = 64;
// Thread-local, so a limit set for one thread's read narrows no other thread's decoders; it starts
// at the cap both ways.
thread_local int64_t limitWidth = kMaxLoadPixels, limitHeight = kMaxLoadPixels;

// Either way round: libheif's own writer declares a turned grid's size turned.
bool withinLimit(int64_t width, int64_t height) {
    // The division keeps width times height from overflowing; e.g. with a limit of 1000 by 500, a
    // picture 500 wide and 1000 high passes by the turned test.
    return width > 0 && height > 0 && width <= kMaxLoadPixels / height &&
           ((width <= limitWidth && height <= limitHeight) ||
            (width <= limitHeight && height <= limitWidth));
}

// A decoded picture's planes into a new libheif picture: luma and, unless grey, two chroma planes
// of the sizes the layout gives them, `bits` deep (one byte a sample, or two for more than 8).
struct Planes {
    int width = 0, height = 0, bits = 8;
    heif_chroma chroma = heif_chroma_420;
    // Borrowed from the decoder's picture, not owned; a null plane marks one the plugin cannot
    // use, and planesUsable refuses it.
    const uint8_t* data[3] = {};
    ptrdiff_t stride[3] = {};
    // Chroma planes differ from luma by the layout's subsampling; e.g. 4:2:0 halves both sides.
    int planeWidth[3] = {}, planeHeight[3] = {};
};

// How the samples become colour, as the coded data says it: values outside the known ones are
// left unspecified, as libheif's setters leave them.
struct Colour {
    // 2 is the unspecified value in each of these code lists, the default where the decoder says
    // nothing.
    int primaries = 2, transfer = 2, matrix = 2;
    bool fullRange = false;
};

heif_error toHeifImage(const Planes& p, const Colour& colour, heif_image** out) {
    const bool grey = p.chroma == heif_chroma_monochrome;
    heif_image* image = nullptr;
    heif_error e = heif_image_create(p.width, p.height,
                                     grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                     p.chroma, &image);
    if (e.code != heif_error_Ok) return e;
    constexpr heif_channel kChannels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    // Samples over 8 bits take two bytes each, so a 10-bit plane 100 wide copies 200 bytes a row.
    const size_t sampleBytes = p.bits > 8 ? 2 : 1;
    for (int c = 0; c < (grey ? 1 : 3); ++c) {
        e = heif_image_add_plane(image, kChannels[c], p.planeWidth[c], p.planeHeight[c], p.bits);
        int stride = 0;
        // The plane is fetched only when adding it succeeded. A missing plane after a success is
        // reported as lack of memory, and the half-built image is released either way.
        uint8_t* dst =
            e.code == heif_error_Ok ? heif_image_get_plane(image, kChannels[c], &stride) : nullptr;
        if (!dst) {
            heif_image_release(image);
            return e.code != heif_error_Ok ? e : failed(kNoMemory);
        }
        // Row by row, because the source and destination strides may differ; only the visible
        // width is copied.
        for (int y = 0; y < p.planeHeight[c]; ++y)
            std::memcpy(dst + ptrdiff_t(y) * stride, p.data[c] + ptrdiff_t(y) * p.stride[c],
                        size_t(p.planeWidth[c]) * sampleBytes);
    }
    // The colour profile is best effort: if it cannot be allocated, the picture is returned
    // without one; the allocated profile is freed right after being set.
    if (heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc()) {
        heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(colour.primaries));
        heif_nclx_color_profile_set_transfer_characteristics(nclx, uint16_t(colour.transfer));
        heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(colour.matrix));
        nclx->full_range_flag = uint8_t(colour.fullRange);
        heif_image_set_nclx_color_profile(image, nclx);
        heif_nclx_color_profile_free(nclx);
    }
    *out = image;
    return ok();
}

// --- HEVC, by libde265 without worker threads ----------------------------------------------

// Picture storage within the cap: libde265 allocates whatever size a sequence declares. Cleared:
// libde265 leaves the blocks of damaged slices unwritten, which would show what the memory held
// before (found by fuzzing: two reads of one file differed).
int cappedBuffer(de265_decoder_context* ctx, de265_image_spec* spec, de265_image* img, void* user) {
    // A sequence over the limit gets no storage, which fails its picture; one within it gets
    // libde265's default buffer, zeroed below.
    if (!withinLimit(spec->width, spec->height) ||
        !de265_get_default_image_allocation_functions()->get_buffer(ctx, spec, img, user))
        return 0;
    for (int c = 0; c < 3; ++c) {
        int stride = 0;
        auto* plane = const_cast<uint8_t*>(de265_get_image_plane(img, c, &stride));
        const int rows = de265_get_image_height(img, c);
        // Zeroed as stride times rows, so the padding past the visible width is cleared too.
        if (plane && stride > 0 && rows > 0) std::memset(plane, 0, size_t(stride) * size_t(rows));
    }
    return 1;
}
void releaseBuffer(de265_decoder_context* ctx, de265_image* img, void* user) {
    de265_get_default_image_allocation_functions()->release_buffer(ctx, img, user);
}
de265_image_allocation kCappedAllocation{cappedBuffer, releaseBuffer};

const char* hevcName() {
    return "libde265 on the calling thread";
}
void hevcInit() {
    de265_init();
}
void hevcDeinit() {
    de265_free();
}
int hevcSupports(heif_compression_format format) {
    return format == heif_compression_HEVC ? kPriority : 0;
}

// Each decoder uses the capped allocator, so every picture it stores passes withinLimit as the
// limit stands on this thread at that time.
heif_error hevcNew(void** out) {
    de265_decoder_context* ctx = de265_new_decoder();
    if (!ctx) return failed(kNoMemory);
    // No de265_start_worker_threads: slices are decoded inside de265_decode, on this thread.
    de265_set_image_allocation_functions(ctx, &kCappedAllocation, nullptr);
    *out = ctx;
    return ok();
}
void hevcFree(void* decoder) {
    de265_free_decoder(static_cast<de265_decoder_context*>(decoder));
}

// libheif hands over the configuration's units and the picture's, each after a 4-byte length.
heif_error hevcPush(void* decoder, const void* data, size_t size) {
    auto* ctx = static_cast<de265_decoder_context*>(decoder);
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t at = 0;
    while (at < size) {
        // A length cut short, or one that runs past the data left or beyond int's range, fails the
        // whole push; e.g. 2 bytes left cannot hold a length.
        if (size - at < 4) return failed(kCutData);
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                              size_t(bytes[at + 2]) << 8 | size_t(bytes[at + 3]);
        at += 4;
        if (length > size - at || length > size_t(INT32_MAX)) return failed(kCutData);
        // Any result other than DE265_OK from the push is reported as lack of memory.
        if (de265_push_NAL(ctx, bytes + at, int(length), 0, nullptr) != DE265_OK)
            return failed(kNoMemory);
        at += length;
    }
    return ok();
}

Planes hevcPlanes(const de265_image* img) {
    Planes p;
    p.width = de265_get_image_width(img, 0);
    p.height = de265_get_image_height(img, 0);
    p.bits = de265_get_bits_per_pixel(img, 0);
    switch (de265_get_chroma_format(img)) {
    case de265_chroma_mono:
        p.chroma = heif_chroma_monochrome;
        break;
    case de265_chroma_420:
        p.chroma = heif_chroma_420;
        break;
    case de265_chroma_422:
        p.chroma = heif_chroma_422;
        break;
    case de265_chroma_444:
        p.chroma = heif_chroma_444;
        break;
    }
    for (int c = 0; c < (p.chroma == heif_chroma_monochrome ? 1 : 3); ++c) {
        int stride = 0;
        p.data[c] = de265_get_image_plane(img, c, &stride);
        p.stride[c] = stride;
        p.planeWidth[c] = de265_get_image_width(img, c);
        p.planeHeight[c] = de265_get_image_height(img, c);
        // A plane whose depth differs from luma's is left null, so planesUsable refuses the
        // picture rather than copying it with the wrong sample size.
        if (de265_get_bits_per_pixel(img, c) != p.bits) p.data[c] = nullptr;
    }
    return p;
}

bool planesUsable(const Planes& p) {
    // The depth must be 1 to 16 and the size within the limit, and every plane the chroma layout
    // needs must be present with a positive size.
    if (p.bits < 1 || p.bits > 16 || !withinLimit(p.width, p.height)) return false;
    for (int c = 0; c < (p.chroma == heif_chroma_monochrome ? 1 : 3); ++c)
        if (!p.data[c] || p.planeWidth[c] <= 0 || p.planeHeight[c] <= 0) return false;
    return true;
}

heif_error hevcDecode(void* decoder, heif_image** out) {
    auto* ctx = static_cast<de265_decoder_context*>(decoder);
    *out = nullptr;
    // Flushing first tells libde265 that no more data follows; the loop then decodes until it
    // reports nothing more.
    if (de265_flush_data(ctx) != DE265_OK) return failed(kNoMemory);
    heif_error result = failed(kNoPicture);
    for (int more = 1; more;) {
        more = 0;
        if (de265_decode(ctx, &more) != DE265_OK) break;
        const de265_image* img = de265_peek_next_picture(ctx);
        // No picture is ready yet, so the loop goes on while de265_decode says more remains.
        if (!img) continue;
        if (!*out) { // the first picture; a still picture has one
            const Planes p = hevcPlanes(img);
            if (!planesUsable(p)) {
                result = failed(kBadLayout);
            } else {
                const Colour colour{de265_get_image_colour_primaries(img),
                                    de265_get_image_transfer_characteristics(img),
                                    de265_get_image_matrix_coefficients(img),
                                    de265_get_image_full_range_flag(img) != 0};
                result = toHeifImage(p, colour, out);
            }
        }
        // Every picture that comes out is released, the first after its copy and any later ones
        // unused, so none stays with the decoder.
        de265_release_next_picture(ctx);
    }
    // kNoPicture if no picture came out, kBadLayout if the first one's planes were unusable, or
    // else what toHeifImage returned.
    return result;
}

// The strict setting is accepted and ignored.
void hevcStrict(void*, int) {}

// The plugin table's fields: API version 3, then name, init, deinit, supports, new, free, push,
// decode, strict and id.
const heif_decoder_plugin kHevc{
    3,        hevcName, hevcInit,   hevcDeinit, hevcSupports,        hevcNew,
    hevcFree, hevcPush, hevcDecode, hevcStrict, "tessaloom-libde265"};

// --- AV1, by dav1d with one thread: its own ------------------------------------------------

struct Av1Decoder {
    Dav1dContext* ctx = nullptr;
    // The pushed data is gathered whole and decoded in one go; dav1d is handed these bytes wrapped
    // rather than copied.
    std::vector<uint8_t> data;
};

const char* av1Name() {
    return "dav1d on the calling thread";
}
int av1Supports(heif_compression_format format) {
    return format == heif_compression_AV1 ? kPriority : 0;
}

heif_error av1New(void** out) {
    auto* d = new (std::nothrow) Av1Decoder;
    if (!d) return failed(kNoMemory);
    Dav1dSettings s;
    dav1d_default_settings(&s);
    s.n_threads = 1;       // one: dav1d then decodes inside its calls and starts no thread
    s.max_frame_delay = 1; // a still picture: no frames in flight
    // Bounded by the cap or by the current thread's limit area, whichever is less; it is read when
    // the decoder is made, so a limit set later does not reach it.
    s.frame_size_limit = unsigned(std::min(kMaxLoadPixels, limitWidth * limitHeight));
    s.all_layers = 0; // the highest spatial layer only, as libheif shows it
    if (dav1d_open(&d->ctx, &s) != 0) {
        delete d;
        return failed(kNoMemory);
    }
    *out = d;
    return ok();
}
void av1Free(void* decoder) {
    auto* d = static_cast<Av1Decoder*>(decoder);
    dav1d_close(&d->ctx);
    delete d;
}
heif_error av1Push(void* decoder, const void* data, size_t size) {
    auto* d = static_cast<Av1Decoder*>(decoder);
    const auto* bytes = static_cast<const uint8_t*>(data);
    try {
        // Pushes append to the buffer; bad_alloc is caught so that a memory failure returns an
        // error to libheif rather than throwing.
        d->data.insert(d->data.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return failed(kNoMemory);
    }
    return ok();
}

void releaseWrapped(const uint8_t*, void*) {} // the bytes stay the decoder's until it is freed

heif_error av1Decode(void* decoder, heif_image** out) {
    auto* d = static_cast<Av1Decoder*>(decoder);
    *out = nullptr;
    Dav1dData data{};
    // With no data there is no picture to give.
    if (d->data.empty() ||
        dav1d_data_wrap(&data, d->data.data(), d->data.size(), releaseWrapped, nullptr) != 0)
        return failed(kNoPicture);
    Dav1dPicture picture{};
    int got = DAV1D_ERR(EAGAIN);
    // Sends until all is taken, then drains: a picture comes out of one call or the other.
    for (int rounds = 0; rounds < 64 && got == DAV1D_ERR(EAGAIN); ++rounds) {
        // dav1d_send_data takes bytes and shrinks data.sz; EAGAIN means it will take no more until
        // a picture is taken, so the loop asks for one and sends again.
        if (data.sz > 0) {
            const int sent = dav1d_send_data(d->ctx, &data);
            if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) break;
        }
        got = dav1d_get_picture(d->ctx, &picture);
        // Stops once all data is sent and no picture has come after the first round; the 64 rounds
        // bound the loop otherwise.
        if (got == DAV1D_ERR(EAGAIN) && data.sz == 0 && rounds > 0) break;
    }
    // Any data dav1d did not take is unreferenced before returning.
    if (data.sz > 0) dav1d_data_unref(&data);
    if (got < 0) return failed(kNoPicture);
    Planes p;
    p.width = picture.p.w;
    p.height = picture.p.h;
    p.bits = picture.p.bpc;
    // Shifts for chroma subsampling, 4:2:0 by default; e.g. a 4:2:0 picture 101 wide has chroma
    // planes (101 + 1) >> 1 = 51 wide, rounding up.
    int shiftX = 1, shiftY = 1;
    switch (picture.p.layout) {
    case DAV1D_PIXEL_LAYOUT_I400:
        p.chroma = heif_chroma_monochrome;
        break;
    case DAV1D_PIXEL_LAYOUT_I420:
        p.chroma = heif_chroma_420;
        break;
    case DAV1D_PIXEL_LAYOUT_I422:
        p.chroma = heif_chroma_422;
        shiftY = 0;
        break;
    case DAV1D_PIXEL_LAYOUT_I444:
        p.chroma = heif_chroma_444;
        shiftX = shiftY = 0;
        break;
    }
    for (int c = 0; c < 3; ++c) {
        const bool luma = c == 0;
        p.data[c] = static_cast<const uint8_t*>(picture.data[c]);
        // dav1d keeps one stride for luma and one shared by both chroma planes.
        p.stride[c] = picture.stride[luma ? 0 : 1];
        p.planeWidth[c] = luma ? p.width : (p.width + shiftX) >> shiftX;
        p.planeHeight[c] = luma ? p.height : (p.height + shiftY) >> shiftY;
    }
    heif_error result = failed(kBadLayout);
    // A picture without a sequence header has no colour description and is refused as a bad
    // layout.
    if (planesUsable(p) && picture.seq_hdr) {
        const Dav1dSequenceHeader& h = *picture.seq_hdr;
        result = toHeifImage(p, {int(h.pri), int(h.trc), int(h.mtrx), h.color_range != 0}, out);
    }
    // The picture is unreferenced after the copy, whether or not the copy succeeded.
    dav1d_picture_unref(&picture);
    return result;
}

void av1Strict(void*, int) {}

// No init or deinit entries: each dav1d context is opened and closed by av1New and av1Free.
const heif_decoder_plugin kAv1{3,       av1Name, nullptr,   nullptr,   av1Supports,      av1New,
                               av1Free, av1Push, av1Decode, av1Strict, "tessaloom-dav1d"};

} // namespace

HeifPictureLimit::HeifPictureLimit(int64_t width, int64_t height) {
    // Each side is clamped to 0 through the cap, then widened by kLargestBlock; e.g. 1000 by 500
    // lets a decoder make up to 1064 by 564.
    limitWidth = std::clamp<int64_t>(width, 0, kMaxLoadPixels) + kLargestBlock;
    limitHeight = std::clamp<int64_t>(height, 0, kMaxLoadPixels) + kLargestBlock;
}

HeifPictureLimit::~HeifPictureLimit() {
    // Ending restores the cap on both sides, so limits do not nest: an inner limit's end also
    // lifts an outer one.
    limitWidth = limitHeight = kMaxLoadPixels;
}

void InitHeifDecoders() {
    // heif_init and the two registrations run once per process, however many threads call this.
    static std::once_flag once;
    std::call_once(once, [] {
        heif_init(nullptr);
        heif_register_decoder_plugin(&kHevc);
        heif_register_decoder_plugin(&kAv1);
    });
}

} // namespace tl
