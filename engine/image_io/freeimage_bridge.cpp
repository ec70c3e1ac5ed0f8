#include "engine/image_io/freeimage_bridge.h"

#include "engine/filters/vector_path.h"
#include "engine/image_io/readers/row_reader.h"

#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tl {

namespace {

// One row of blue, green, red and a fourth byte packed as FreeImage's 24-bit row: the fourth
// byte of each pixel dropped. The vector paths take a step of pixels at a time and leave the
// last few to the plain loop.
using PackRow = void (*)(const uint8_t* src, uint8_t* dst, int32_t width);

void packRowPlain(const uint8_t* src, uint8_t* dst, int32_t width) {
    for (int32_t i = 0; i < width; ++i, src += 4, dst += 3) {
        dst[FI_RGBA_BLUE] = src[0];
        dst[FI_RGBA_GREEN] = src[1];
        dst[FI_RGBA_RED] = src[2];
    }
}

#if defined(__x86_64__)
static_assert(FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2,
              "the vector paths keep the bytes in their order");

// Output byte k of a step is input byte (k / 3) * 4 + k % 3.
template <size_t N> constexpr std::array<uint8_t, N> packOrder() {
    std::array<uint8_t, N> order{};
    for (size_t k = 0; k < N; ++k) order[k] = uint8_t(k < N / 4 * 3 ? (k / 3) * 4 + k % 3 : 0);
    return order;
}

// Four pixels a step, each a 16-byte store of which 12 bytes count: the next step, or the
// plain loop, writes over the other 4, which stay inside the row while two pixels remain.
__attribute__((target("avx2"))) void packRowAvx2(const uint8_t* src, uint8_t* dst,
                                                 int32_t width) {
    static constexpr auto order = packOrder<16>();
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(order.data()));
    int32_t i = 0;
    for (; i + 6 <= width; i += 4, src += 16, dst += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)),
                                          shuffle));
    packRowPlain(src, dst, width - i);
}

// Sixteen pixels a step, stored with a mask of exactly their 48 bytes. (GCC 12's header starts
// the permutation from an undefined register and then warns of it.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void packRowAvx512(const uint8_t* src,
                                                                         uint8_t* dst,
                                                                         int32_t width) {
    static constexpr auto order = packOrder<64>();
    const __m512i permute = _mm512_loadu_si512(order.data());
    int32_t i = 0;
    for (; i + 16 <= width; i += 16, src += 64, dst += 48)
        _mm512_mask_storeu_epi8(dst, (__mmask64(1) << 48) - 1,
                                _mm512_permutexvar_epi8(permute, _mm512_loadu_si512(src)));
    packRowPlain(src, dst, width - i);
}
#pragma GCC diagnostic pop

PackRow packRow() {
    return simd::widestOf<PackRow>(packRowAvx512, packRowAvx2, packRowPlain);
}
#else
PackRow packRow() {
    return packRowPlain;
}
#endif

// FreeImage stores rows bottom-up; its colour order depends on how it was built.
#if FREEIMAGE_COLORORDER == FREEIMAGE_COLORORDER_BGR
constexpr bool kLibraryIsBgr = true;
#else
constexpr bool kLibraryIsBgr = false;
#endif

// Copies one row of 24- or 32-bit library pixels into blue, green, red, 0.
void rowToBgr0(const uint8_t* src, uint8_t* dst, int32_t width, int32_t srcBytes) {
    if constexpr (kLibraryIsBgr) {
        CopyToBgr0(src, dst, size_t(width), size_t(srcBytes));
    } else {
        for (int32_t x = 0; x < width; ++x, src += srcBytes, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 0;
        }
    }
}

// Inks to light: each colour is what its ink leaves of white, times what black leaves
// (truncated, as libtiff does it). FreeImage keeps cyan, magenta, yellow and black where red,
// green, blue and alpha would be.
void inkRowToBgr0(const uint8_t* src, uint8_t* dst, int32_t width) {
    for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
        const uint32_t white = 255u - src[FI_RGBA_ALPHA];
        dst[0] = uint8_t((255u - src[FI_RGBA_BLUE]) * white / 255u);
        dst[1] = uint8_t((255u - src[FI_RGBA_GREEN]) * white / 255u);
        dst[2] = uint8_t((255u - src[FI_RGBA_RED]) * white / 255u);
        dst[3] = 0;
    }
}

// 16-bit grey keeps its top byte, as 16-bit colour does in ConvertTo32Bits: one value gives one
// grey whatever else the file holds.
FiBitmap greyTopBytes(FIBITMAP* dib) {
    const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    FiBitmap grey(FreeImage_Allocate(int(w), int(h), 8));
    if (!grey) return nullptr;
    RGBQUAD* palette = FreeImage_GetPalette(grey.get());
    for (unsigned i = 0; i < 256; ++i)
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    for (unsigned y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(dib, int(y)));
        uint8_t* dst = FreeImage_GetScanLine(grey.get(), int(y));
        for (unsigned x = 0; x < w; ++x) dst[x] = uint8_t(src[x] >> 8);
    }
    return grey;
}

// High dynamic range (floating-point colour) to 8 bits: FreeImage's tone mapper after Drago
// (adaptive logarithmic mapping, with the paper's bias 0.85 and the display gamma 2.2), a global
// operator, so its cost is two passes over the picture. Its arithmetic turns a NaN or an
// infinity into NaN for every pixel, and a picture all black into 0 / 0: samples that are no
// number or negative count as 0, an infinite one as the largest finite one, and a black picture
// stays black.
FiBitmap toneMapped(FIBITMAP* dib) {
    FiBitmap rgbf(FreeImage_ConvertToRGBF(dib)); // a copy, alpha dropped
    if (!rgbf) return nullptr;
    const unsigned w = FreeImage_GetWidth(rgbf.get()), h = FreeImage_GetHeight(rgbf.get());
    float largest = 0;
    for (unsigned y = 0; y < h; ++y) {
        auto* v = reinterpret_cast<float*>(FreeImage_GetScanLine(rgbf.get(), int(y)));
        for (unsigned i = 0; i < 3 * w; ++i) {
            if (!(v[i] >= 0)) v[i] = 0;
            if (v[i] <= std::numeric_limits<float>::max()) largest = std::max(largest, v[i]);
        }
    }
    if (largest == 0) {
        FiBitmap black(FreeImage_Allocate(int(w), int(h), 24)); // cleared
        return black;
    }
    for (unsigned y = 0; y < h; ++y) {
        auto* v = reinterpret_cast<float*>(FreeImage_GetScanLine(rgbf.get(), int(y)));
        for (unsigned i = 0; i < 3 * w; ++i) v[i] = std::min(v[i], largest);
    }
    return FiBitmap(FreeImage_ToneMapping(rgbf.get(), FITMO_DRAGO03, 0, 0));
}

// Brings every image type to an 8-bit-per-channel bitmap that ConvertTo32Bits understands.
FiBitmap toStandardBitmap(FIBITMAP* dib) {
    switch (FreeImage_GetImageType(dib)) {
    case FIT_BITMAP:
        return nullptr; // already standard
    case FIT_UINT16:
        return greyTopBytes(dib);
    case FIT_RGB16:
    case FIT_RGBA16:
        return FiBitmap(FreeImage_ConvertTo32Bits(dib));
    case FIT_RGBF:
    case FIT_RGBAF:
        return toneMapped(dib);
    default:
        return FiBitmap(FreeImage_ConvertToStandardType(dib, TRUE));
    }
}

} // namespace

// Each thread keeps its own: pictures are saved, and read in tests, on several threads at once,
// and FreeImage calls its message hook on the thread it works for.
std::string& FreeImageLastError() {
    thread_local std::string text;
    return text;
}

namespace {

// Where a decode on this thread collects FreeImage's messages, besides the last one.
thread_local std::vector<std::string>* messageLog = nullptr;
constexpr size_t kMostLoggedMessages = 16;

} // namespace

void FreeImageMessage(FREE_IMAGE_FORMAT, const char* message) {
    FreeImageLastError() = message ? std::string(message) : std::string();
    if (message && messageLog && messageLog->size() < kMostLoggedMessages)
        messageLog->emplace_back(message);
}

FreeImageMessages::FreeImageMessages() : outer_(messageLog) {
    messageLog = &messages_;
}

FreeImageMessages::~FreeImageMessages() {
    messageLog = outer_;
}

void SetFreeImageError(const std::string& text, bool keepFirst) {
    std::string& last = FreeImageLastError();
    if (!last.empty() && keepFirst) return;
    last = text;
}

void InitFreeImage() {
    // Started once: starting and stopping around every file only re-registers the plug-ins. The
    // message hook is set once too, and sorts the messages by the thread it is called on.
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(FreeImageMessage);
    });
}

bool FreeImage_ConvertToBgr0(FIBITMAP* dib,
                             const std::function<uint8_t*(int32_t, int32_t)>& target) {
    FreeImageLastError().clear();
    const std::string name = "[FreeImage_BMP_From_DIB] ";
    if (!dib) {
        SetFreeImageError(name + "No DIB specified to convert", true);
        return false;
    }
    if (!FreeImage_HasPixels(dib)) {
        SetFreeImageError(name + "FreeImage_GetBits failed to get the DIB's bits", true);
        return false;
    }
    // Inks are read as four channels and turned into light row by row.
    // (The mark FreeImage_GetColorType looks at first; it would scan a 32-bit picture's alpha.)
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(dib);
    const bool inks = profile && (profile->flags & FIICC_COLOR_IS_CMYK) &&
                      (FreeImage_GetImageType(dib) == FIT_RGBA16 ||
                       (FreeImage_GetImageType(dib) == FIT_BITMAP && FreeImage_GetBPP(dib) == 32));
    FiBitmap standard = toStandardBitmap(dib);
    FIBITMAP* src = dib;
    if (FreeImage_GetImageType(dib) != FIT_BITMAP) {
        if (!standard) {
            SetFreeImageError(name + "FreeImage could not convert the DIB to a bitmap", true);
            return false;
        }
        src = standard.get();
    }
    // 24- and 32-bit pictures are copied straight; every other depth goes through 32 bits.
    FiBitmap converted;
    const unsigned bpp = FreeImage_GetBPP(src);
    if (bpp != 24 && bpp != 32) {
        converted.reset(FreeImage_ConvertTo32Bits(src));
        if (!converted) {
            SetFreeImageError(name + "FreeImage_ConvertTo32Bits failed to convert the DIB", true);
            return false;
        }
        src = converted.get();
    }
    const unsigned w = FreeImage_GetWidth(src), h = FreeImage_GetHeight(src);
    const uint8_t* bits = FreeImage_GetBits(src);
    if (!bits || w == 0 || h == 0 || w > 0x1FFFFFFFu || h > 0x7FFFFFFFu) {
        SetFreeImageError(name + "FreeImage_GetBits failed to get the DIB's bits", true);
        return false;
    }
    uint8_t* out = target(int32_t(w), int32_t(h));
    if (!out) {
        SetFreeImageError(name + "CreateDIBitmap failed to create the BITMAP from the DIB", true);
        return false;
    }
    const int32_t srcBytes = int32_t(FreeImage_GetBPP(src) / 8);
    const size_t pitch = FreeImage_GetPitch(src);
    const size_t stride = size_t(w) * 4;
    for (int32_t y = 0; y < int32_t(h); ++y) {
        const uint8_t* row = bits + pitch * size_t(int32_t(h) - 1 - y);
        if (inks && srcBytes == 4)
            inkRowToBgr0(row, out + stride * size_t(y), int32_t(w));
        else
            rowToBgr0(row, out + stride * size_t(y), int32_t(w), srcBytes);
    }
    return true;
}

bool FreeImage_BMP_From_DIB(FIBITMAP* dib, Bitmap32& out) {
    out = Bitmap32();
    const bool ok = FreeImage_ConvertToBgr0(dib, [&](int32_t w, int32_t h) -> uint8_t* {
        try {
            out = Bitmap32(w, h);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return out.pixels.data();
    });
    if (!ok) out = Bitmap32();
    return ok;
}

bool FreeImage_DIB_From_BMP(const Bitmap32& bitmap, FiBitmap& out) {
    out.reset();
    FreeImageLastError().clear();
    const std::string name = "[FreeImage_DIB_From_BMP] ";
    if (bitmap.empty() || bitmap.pixels.size() < size_t(bitmap.stride()) * size_t(bitmap.height)) {
        SetFreeImageError(name + "No bitmap specified to convert", true);
        return false;
    }
    FiBitmap dib(FreeImage_Allocate(bitmap.width, bitmap.height, 32, FI_RGBA_RED_MASK,
                                    FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!dib) {
        SetFreeImageError(name + "FreeImage_Allocate failed to create a DIB to work with", true);
        return false;
    }
    uint8_t* bits = FreeImage_GetBits(dib.get());
    if (!bits) {
        SetFreeImageError(name + "FreeImage_GetBits failed to get the DIB bits", true);
        return false;
    }
    const size_t pitch = FreeImage_GetPitch(dib.get());
    for (int32_t y = 0; y < bitmap.height; ++y) {
        uint8_t* dst = bits + pitch * size_t(bitmap.height - 1 - y);
        if constexpr (kLibraryIsBgr) {
            std::memcpy(dst, bitmap.row(y), size_t(bitmap.stride()));
        } else {
            const uint8_t* src = bitmap.row(y);
            for (int32_t x = 0; x < bitmap.width; ++x, src += 4, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = src[3];
            }
        }
    }
    out = std::move(dib);
    return true;
}

FiBitmap FreeImage_DIB24_Over(const Bitmap32& bitmap, std::vector<uint8_t>& storage) {
    if (!bitmap.holdsItsPixels()) return {};
    // FreeImage's rows: bottom-up, each padded to four bytes.
    const size_t pitch = (size_t(bitmap.width) * 3 + 3) & ~size_t(3);
    if (pitch > size_t(std::numeric_limits<int>::max())) return {};
    SizePictureStorage(storage, pitch * size_t(bitmap.height));
    const PackRow pack = packRow();
    const size_t row = size_t(bitmap.width) * 3;
    for (int32_t y = 0; y < bitmap.height; ++y) {
        uint8_t* dst = storage.data() + pitch * size_t(bitmap.height - 1 - y);
        pack(bitmap.row(y), dst, bitmap.width);
        std::memset(dst + row, 0, pitch - row);
    }
    return FiBitmap(FreeImage_ConvertFromRawBitsEx(FALSE, storage.data(), FIT_BITMAP, bitmap.width,
                                                   bitmap.height, int(pitch), 24, FI_RGBA_RED_MASK,
                                                   FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE));
}

int32_t FreeImage_GetBitmapWidth(const Bitmap32& bitmap) {
    FreeImageLastError().clear();
    if (bitmap.empty()) {
        SetFreeImageError("[FreeImage_GetBitmapWidth] No bitmap specified to get the info for",
                          true);
        return 0;
    }
    return bitmap.width;
}

int32_t FreeImage_GetBitmapHeight(const Bitmap32& bitmap) {
    FreeImageLastError().clear();
    if (bitmap.empty()) {
        SetFreeImageError("[FreeImage_GetBitmapHeight] No bitmap specified to get the info for",
                          true);
        return 0;
    }
    return bitmap.height;
}

bool FreeImage_RenderBitmap(const Bitmap32& bitmap, BitmapTarget& dc, int32_t x, int32_t y,
                            int32_t width, int32_t height, bool invert) {
    FreeImageLastError().clear();
    if (bitmap.empty()) {
        SetFreeImageError("[FreeImage_RenderBitmap] No bitmap specified to render", true);
        return false;
    }
    if (!dc.isDeviceContext()) {
        SetFreeImageError("[FreeImage_RenderBitmap] DC specified is not valid", true);
        return false;
    }
    if (width < 1) width = bitmap.width;
    if (height < 1) height = bitmap.height;
    if (dc.copyBitmap(bitmap, x, y, width, height, invert) == BitmapTarget::Copy::NoMemoryContext) {
        SetFreeImageError("[FreeImage_RenderBitmap] Coult not create a DC to work with", true);
        return false;
    }
    return true;
}

} // namespace tl
