// PNG straight into the picture's storage, through libpng with the transformations FreeImage's
// reader asks for (blue before red, a file's gamma against a screen of 2.2, transparency turned
// into alpha for colour; a palette with a gamma keeps the road, whose colours are the palette's
// uncorrected) and, after them, the ones that give four bytes a pixel: grey and palette
// indices into colours, and a filler byte of 0 where there is no alpha (else the alpha byte is
// cleared). Each step is one libpng makes the same way on either road, so the colours are
// FreeImage's. Like FreeImage's reader, any error of libpng's or a read that comes up short
// fails the file: then it is "not mine", and the road gives its reason.
#include "engine/image_io/readers/rows_read.h"
#include "engine/image_io/readers/header_check.h"
#include "platform/core/file_io.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace tl {

namespace {

constexpr size_t kSignatureBytes = 8;

struct Input {
    int fd;
    uint64_t at;
    ReaderMessages* messages;
};

void readData(png_structp png, png_bytep data, size_t size) {
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    const size_t got = readAt(in->fd, data, size, in->at);
    in->at += got;
    if (got != size) png_error(png, "Read error: invalid or corrupted PNG file");
}

void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message) {
    static_cast<Input*>(png_get_io_ptr(png))->messages->add(message ? message : "");
}

struct PngDestroyer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngDestroyer() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void clearFourthBytes(uint8_t* row, png_uint_32 width) {
    for (png_uint_32 x = 0; x < width; ++x) row[4 * size_t(x) + 3] = 0;
}

struct Decode {
    Input input;
    RowsRead result;
    bool mine = false;
};

// The kinds taken: 8-bit colour, colour with alpha, grey and palette indices.
bool taken(int colourType, int depth) {
    if (depth != 8) return false;
    return colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA ||
           colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_PALETTE;
}

// Between setjmp and libpng's longjmp: nothing here needs destroying.
void decode(Decode& d, png_structp png, png_infop info, const PixelTarget& target,
            std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) {
        d.mine = false;
        return;
    }
    png_set_read_fn(png, &d.input, readData);
    png_set_sig_bytes(png, int(kSignatureBytes));
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    if (!taken(colourType, png_get_bit_depth(png, info))) return;
    // FreeImage keeps a palette as the file gives it, where libpng would correct its gamma.
    if (colourType == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_gAMA)) return;
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool colour = colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    // FreeImage's transformations.
    if (colourType == PNG_COLOR_TYPE_RGB && transparent) png_set_tRNS_to_alpha(png);
    if (colour) png_set_bgr(png);
    double gamma = 0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.2, gamma);
    // Ours, for four bytes a pixel.
    bool alpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA || (colour && transparent);
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        png_set_gray_to_rgb(png);
    } else if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        png_set_bgr(png);
        alpha = transparent;
    }
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    d.input.messages->headerRead();
    if (png_get_rowbytes(png, info) != size_t(width) * 4) return;
    d.mine = true;
    if (TooLarge(width, height, d.result.reason)) return;
    uint8_t* out = target(int32_t(width), int32_t(height));
    if (!out) {
        d.result.reason = kNoStorage;
        return;
    }
    const size_t stride = size_t(width) * 4;
    png_set_benign_errors(png, 1);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        // Every pass writes the rows again: libpng's own loop, then the alpha cleared.
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = out + stride * y;
        png_read_image(png, rows.data());
        if (alpha)
            for (png_uint_32 y = 0; y < height; ++y) clearFourthBytes(rows[y], width);
    } else {
        // png_read_image's loop, one row at a time, each cleared while it is at hand.
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, out + stride * y, nullptr);
            if (alpha) clearFourthBytes(out + stride * y, width);
        }
    }
    png_read_end(png, info);
    d.result.ok = true;
    d.result.width = int32_t(width);
    d.result.height = int32_t(height);
    d.result.bpp = colourType == PNG_COLOR_TYPE_RGB_ALPHA || (colour && transparent) ? 32
                   : colour                                                          ? 24
                                                                                     : 8;
}

} // namespace

std::optional<RowsRead> ReadPngRows(int fd, uint64_t, const PixelTarget& target) {
    uint8_t signature[kSignatureBytes];
    if (readAt(fd, signature, kSignatureBytes, 0) != kSignatureBytes ||
        png_sig_cmp(signature, 0, kSignatureBytes) != 0)
        return std::nullopt;
    ReaderMessages messages;
    Decode d{{fd, kSignatureBytes, &messages}, {}, false};
    PngDestroyer lib;
    lib.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!lib.png) return std::nullopt;
    lib.info = png_create_info_struct(lib.png);
    if (!lib.info) return std::nullopt;
    std::vector<png_bytep> rows; // outside the decode, which libpng may leave by longjmp
    decode(d, lib.png, lib.info, target, rows);
    if (!d.mine) return std::nullopt;
    if (d.result.ok) d.result.damage = messages.damage();
    return d.result;
}

} // namespace tl
