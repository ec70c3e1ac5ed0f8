// JPEG straight into the picture's storage. FreeImage's reader, with JPEG_ACCURATE, leaves
// libjpeg at its defaults (the accurate integer transform, smooth upsampling), reads through a
// source of 4,096-byte reads that ends a cut file with a made-up end marker and libjpeg's
// warning, carries on past markers libjpeg does not know, and passes on libjpeg's messages: the
// first warning of a run, and every error. This reader does the same, asking libjpeg for blue,
// green, red and a fourth byte (cleared) where FreeImage asks for red, green and blue and
// swaps them afterwards, which gives the same values.
#include "engine/image_io/readers/rows_read.h"
#include "engine/image_io/readers/header_check.h"
#include "engine/image_io/readers/jpeg_exif.h"
#include "platform/core/file_io.h"

#include <algorithm>
#include <cstring>
#include <csetjmp>
#include <cstdio> // before jpeglib.h, which needs its types
#include <jerror.h>
#include <jpeglib.h>
#include <memory>

namespace tl {

namespace {

constexpr size_t kReadBytes = 4096; // what FreeImage's source reads at a time

struct Source {
    jpeg_source_mgr pub;
    int fd;
    uint64_t at;
    bool startOfFile;
    JOCTET buffer[kReadBytes];
};

struct Errors {
    jpeg_error_mgr pub;
    jmp_buf fatal;
    ReaderMessages* messages;
};

void initSource(j_decompress_ptr cinfo) {
    reinterpret_cast<Source*>(cinfo->src)->startOfFile = true;
}

boolean fillInput(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<Source*>(cinfo->src);
    size_t n = readAt(s->fd, s->buffer, kReadBytes, s->at);
    s->at += n;
    if (n == 0) {
        if (s->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // An end marker in place of what the file lacks: libjpeg fills the rest in.
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    s->startOfFile = false;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        fillInput(cinfo); // never leaves the buffer empty
    }
    src->next_input_byte += size_t(count);
    src->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

void keepMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    reinterpret_cast<Errors*>(cinfo->err)->messages->add(text);
}

// Every error is said; an unknown marker is then read as one without data, as FreeImage has it,
// and any other ends the decode.
void onError(j_common_ptr cinfo) {
    cinfo->err->output_message(cinfo);
    if (cinfo->err->msg_code == JERR_UNKNOWN_MARKER) return;
    longjmp(reinterpret_cast<Errors*>(cinfo->err)->fatal, 1);
}

// What the file's colours become: FreeImage's bitmap depth and how a row is delivered.
enum class Colours { None, Grey, Three, Inks };

Colours coloursOf(const jpeg_decompress_struct& c) {
    if (c.num_components == 1 && c.jpeg_color_space == JCS_GRAYSCALE) return Colours::Grey;
    if (c.num_components == 3 && (c.jpeg_color_space == JCS_YCbCr || c.jpeg_color_space == JCS_RGB))
        return Colours::Three;
    if (c.num_components == 4 && (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK))
        return Colours::Inks;
    return Colours::None;
}

// Inks to light as FreeImage's reader turns them: each of the first three samples times the
// fourth, over 255, truncated (the samples as libjpeg gives them, which Adobe's files store
// inverted).
void inksToBgr0(const JSAMPLE* src, uint8_t* dst, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, src += 4, dst += 4) {
        const unsigned k = src[3];
        dst[0] = uint8_t(k * src[2] / 255);
        dst[1] = uint8_t(k * src[1] / 255);
        dst[2] = uint8_t(k * src[0] / 255);
        dst[3] = 0;
    }
}

// Four pixels at a time: byte by byte this took a third as long as libjpeg's own work on the
// rows.
void clearFourthBytes(uint8_t* row, JDIMENSION width) {
    typedef uint32_t Pixels __attribute__((vector_size(16)));
    constexpr Pixels kMask = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    JDIMENSION x = 0;
    for (; x + 4 <= width; x += 4) {
        Pixels p;
        std::memcpy(&p, row + 4 * size_t(x), 16);
        p &= kMask; // little-endian: the fourth byte is the top one
        std::memcpy(row + 4 * size_t(x), &p, 16);
    }
    for (; x < width; ++x) row[4 * size_t(x) + 3] = 0;
}

struct Decode {
    jpeg_decompress_struct cinfo;
    Errors errors;
    Source source;
    RowsRead result;
    bool mine = false;
};

// The decode itself, between setjmp and libjpeg's longjmp: no object here needs destroying.
void decode(Decode& d, const PixelTarget& target, ReaderMessages& messages) {
    jpeg_decompress_struct& c = d.cinfo;
    c.err = jpeg_std_error(&d.errors.pub);
    d.errors.pub.error_exit = onError;
    d.errors.pub.output_message = keepMessage;
    d.errors.messages = &messages;
    if (setjmp(d.errors.fatal)) {
        jpeg_destroy_decompress(&c);
        d.mine = false;
        return;
    }
    jpeg_create_decompress(&c);
    d.source.pub.init_source = initSource;
    d.source.pub.fill_input_buffer = fillInput;
    d.source.pub.skip_input_data = skipInput;
    d.source.pub.resync_to_restart = jpeg_resync_to_restart;
    d.source.pub.term_source = termSource;
    d.source.pub.bytes_in_buffer = 0;
    d.source.pub.next_input_byte = nullptr;
    c.src = &d.source.pub;
    // FreeImage keeps these segments whole; reading them rather than skipping them takes the
    // same bytes, but a cut file meets its end in the same place only so.
    jpeg_save_markers(&c, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m) jpeg_save_markers(&c, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&c, TRUE);
    const Colours colours = coloursOf(c);
    if (colours == Colours::None) {
        jpeg_destroy_decompress(&c);
        return;
    }
    d.mine = true;
    if (TooLarge(c.image_width, c.image_height, d.result.reason)) {
        jpeg_destroy_decompress(&c);
        return;
    }
    if (colours != Colours::Inks) c.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&c);
    messages.headerRead();
    const JDIMENSION w = c.output_width, h = c.output_height;
    uint8_t* out = target(int32_t(w), int32_t(h));
    if (!out) {
        d.result.reason = kNoStorage;
        jpeg_destroy_decompress(&c);
        return;
    }
    const size_t stride = size_t(w) * 4;
    if (colours == Colours::Inks) {
        JSAMPARRAY row =
            c.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, w * 4, 1);
        while (c.output_scanline < h) {
            uint8_t* dst = out + stride * c.output_scanline;
            jpeg_read_scanlines(&c, row, 1);
            inksToBgr0(row[0], dst, w);
        }
    } else {
        // Straight into the storage, as many rows as libjpeg makes at once.
        JSAMPROW rows[16];
        while (c.output_scanline < h) {
            const JDIMENSION first = c.output_scanline;
            const JDIMENSION n =
                std::min<JDIMENSION>({JDIMENSION(16), JDIMENSION(c.rec_outbuf_height), h - first});
            for (JDIMENSION i = 0; i < n; ++i) rows[i] = out + stride * (first + i);
            const JDIMENSION got = jpeg_read_scanlines(&c, rows, std::max<JDIMENSION>(n, 1));
            for (JDIMENSION i = 0; i < got; ++i) clearFourthBytes(rows[i], w);
        }
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    d.result.ok = true;
    d.result.width = int32_t(w);
    d.result.height = int32_t(h);
    d.result.bpp = colours == Colours::Grey ? 8 : 24;
}

} // namespace

std::optional<RowsRead> ReadJpegRows(int fd, uint64_t fileSize, const PixelTarget& target) {
    ReaderMessages messages;
    auto d = std::make_unique<Decode>(); // the source's buffer and libjpeg's state, off the stack
    d->source.fd = fd;
    d->source.at = 0;
    decode(*d, target, messages);
    if (!d->mine) return std::nullopt;
    RowsRead r = std::move(d->result);
    if (!r.ok) return r;
    r.damage = messages.damage();
    // FreeImage is spared the EXIF blocks its parser would read past, and the road says so where
    // libjpeg said nothing of damage.
    if (r.damage.empty() && !DamagedExifMarkers(fd, fileSize).empty()) r.damage = kDamagedExif;
    return r;
}

} // namespace tl
