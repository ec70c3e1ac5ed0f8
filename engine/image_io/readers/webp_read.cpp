#include "engine/image_io/readers/webp_read.h"

#include "engine/image_io/readers/header_check.h"
#include "platform/core/numeric.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <webp/decode.h>
#include <webp/demux.h>

namespace tl {

namespace {

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le24(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
uint32_t le32(const uint8_t* p) {
    return le24(p) | uint32_t(p[3]) << 24;
}

bool isFourCc(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// A key frame's intra modes cost at least three bits a 16 x 16 block in the first partition: the
// luma mode at least 2.4 (of 16 block modes each at least 0.1 bit, or a whole-block mode), the
// chroma mode at least 0.84, with the probabilities every key frame uses and the coder's rounding
// at its worst. libwebp fails a row whose modes read past the partition's end, a few bytes of
// look-ahead aside.
constexpr uint64_t kLeastBitsPerBlock = 3;
constexpr uint64_t kLookAheadBits = 64;

// Chunks of a RIFF body: a four-character id, a 32-bit size, the data, a pad byte to an even
// size. Only what the bytes hold is looked at; a chunk that runs past them is given as far as
// they go.
struct Chunk {
    const uint8_t* id = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0; // as declared
    size_t held = 0; // as present
};

class Chunks {
public:
    Chunks(const uint8_t* bytes, size_t size, size_t from)
        : bytes_(bytes), size_(size), at_(from) {}
    bool next(Chunk& c) {
        if (at_ > size_ || size_ - at_ < 8) return false;
        c.id = bytes_ + at_;
        c.size = le32(bytes_ + at_ + 4);
        c.data = bytes_ + at_ + 8;
        c.held = std::min<size_t>(c.size, size_ - at_ - 8);
        at_ = size_t(saturatingAdd(saturatingAdd(at_ + 8, c.size), c.size & 1));
        return true;
    }

private:
    const uint8_t* bytes_;
    size_t size_, at_;
};

// A VP8 frame's header: its tag (a key frame's bit clear, the first partition's size), the start
// code and the 14-bit sizes, which go to `b`.
std::string vp8Bound(const Chunk& c, DeclaredPicture& b) {
    if (c.held < 10) return {};
    const uint32_t tag = le24(c.data);
    if ((tag & 1) != 0 || c.data[3] != 0x9D || c.data[4] != 0x01 || c.data[5] != 0x2A)
        return LoadReason("The WebP's lossy data does not start with a key frame");
    const uint64_t partition = tag >> 5;
    const uint64_t width = le16(c.data + 6) & 0x3FFF, height = le16(c.data + 8) & 0x3FFF;
    b.width = int64_t(width);
    b.height = int64_t(height);
    const uint64_t blocks = ((width + 15) / 16) * ((height + 15) / 16);
    if (partition * 8 + kLookAheadBits < blocks * kLeastBitsPerBlock)
        return LoadReason("The WebP's lossy data is too short for its picture (" +
                          std::to_string(partition) + " bytes of modes for " +
                          std::to_string(width) + " x " + std::to_string(height) + " pixels)");
    return {};
}

void vp8lSize(const Chunk& c, DeclaredPicture& b) {
    if (c.held < 5 || c.data[0] != 0x2F) return;
    const uint32_t bits = le32(c.data + 1);
    b.width = int64_t(bits & 0x3FFF) + 1;
    b.height = int64_t((bits >> 14) & 0x3FFF) + 1;
}

// The image chunk of a frame or of a still picture on a canvas: VP8 or VP8L, after any alpha
// chunk, of the size the frame or canvas declares.
std::string imageBound(Chunks chunks, int64_t width, int64_t height) {
    Chunk c;
    while (chunks.next(c)) {
        DeclaredPicture own;
        std::string why;
        if (isFourCc(c.id, "VP8 "))
            why = vp8Bound(c, own);
        else if (isFourCc(c.id, "VP8L"))
            vp8lSize(c, own);
        else
            continue;
        if (why.empty() && own.width != 0 && (own.width != width || own.height != height))
            why = LoadReason("The WebP's picture is not the size of its canvas or frame");
        return why;
    }
    return {};
}

} // namespace

DeclaredPicture WebpBound(const uint8_t* bytes, size_t size) {
    DeclaredPicture b;
    if (size < 12 || !isFourCc(bytes, "RIFF") || !isFourCc(bytes + 8, "WEBP")) {
        b.refusal = LoadReason("The file is not a WebP file");
        return b;
    }
    Chunks chunks(bytes, size, 12);
    Chunk first;
    if (!chunks.next(first)) return b; // cut before its first chunk: the reader says so
    if (isFourCc(first.id, "VP8 ")) {
        b.refusal = vp8Bound(first, b);
        return b;
    }
    if (isFourCc(first.id, "VP8L")) {
        vp8lSize(first, b);
        return b;
    }
    if (!isFourCc(first.id, "VP8X")) {
        b.refusal = LoadReason("The WebP starts with a chunk of no picture");
        return b;
    }
    if (first.held < 10) return b;
    b.width = int64_t(le24(first.data + 4)) + 1;
    b.height = int64_t(le24(first.data + 7)) + 1;
    const bool animated = (first.data[0] & 0x02) != 0;
    Chunk c;
    while (chunks.next(c)) {
        if (!animated &&
            (isFourCc(c.id, "VP8 ") || isFourCc(c.id, "VP8L") || isFourCc(c.id, "ALPH"))) {
            Chunks rest(bytes, size, size_t(c.id - bytes));
            b.refusal = imageBound(rest, b.width, b.height);
            return b;
        }
        if (animated && isFourCc(c.id, "ANMF")) {
            if (c.held < 16) return b;
            const int64_t x = 2 * int64_t(le24(c.data)), y = 2 * int64_t(le24(c.data + 3));
            const int64_t w = int64_t(le24(c.data + 6)) + 1, h = int64_t(le24(c.data + 9)) + 1;
            if (x + w > b.width || y + h > b.height) {
                b.refusal = LoadReason("The WebP's first frame lies outside its canvas");
                return b;
            }
            b.refusal = imageBound(Chunks(c.data, c.held, 16), w, h);
            return b;
        }
    }
    return b;
}

namespace {

struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct DecoderDeleter {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

class FrameIterator {
public:
    FrameIterator() { std::memset(&it_, 0, sizeof it_); }
    ~FrameIterator() { WebPDemuxReleaseIterator(&it_); }
    FrameIterator(const FrameIterator&) = delete;
    FrameIterator& operator=(const FrameIterator&) = delete;
    WebPIterator* get() { return &it_; }
    const WebPIterator& operator*() const { return it_; }

private:
    WebPIterator it_;
};

PictureRead refused(std::string reason) {
    PictureRead r;
    r.reason = std::move(reason);
    return r;
}

std::string statusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "Not enough memory to decode the WebP";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "The WebP uses a feature libwebp does not read";
    default:
        return "The WebP's data is damaged";
    }
}

// Everything but the decoded rows of the frame black, and every fourth byte 0: the storage may
// hold an earlier picture, and libwebp writes alpha there.
void finish(uint8_t* out, const WebPIterator& f, int32_t width, int32_t height, int32_t rows) {
    const size_t stride = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out + stride * size_t(y);
        const int32_t fy = y - f.y_offset;
        if (fy < 0 || fy >= rows) {
            std::memset(row, 0, stride);
            continue;
        }
        std::memset(row, 0, size_t(f.x_offset) * 4);
        const size_t right = size_t(f.x_offset + f.width) * 4;
        std::memset(row + right, 0, stride - right);
        for (int32_t x = f.x_offset; x < f.x_offset + f.width; ++x) row[size_t(x) * 4 + 3] = 0;
    }
}

} // namespace

PictureRead ReadWebp(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    const DeclaredPicture bound = WebpBound(bytes, size);
    std::string reason = bound.refusal;
    if (!reason.empty() || TooLarge(bound.width, bound.height, reason)) return refused(reason);

    const WebPData data{bytes, size};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&data, &state));
    if (!demux || state == WEBP_DEMUX_PARSE_ERROR)
        return refused(LoadReason(state == WEBP_DEMUX_PARSING_HEADER
                                      ? "The file ends inside its WebP header"
                                      : "The WebP's structure is damaged"));
    const int32_t width = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const int32_t height = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    if (width <= 0 || height <= 0 || TooLarge(width, height, reason))
        return refused(reason.empty() ? LoadReason("The WebP declares no picture") : reason);
    FrameIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, frame.get()))
        return refused(LoadReason(state == WEBP_DEMUX_DONE
                                      ? "The WebP holds no picture"
                                      : "The file ends before its first picture"));
    const WebPIterator& f = *frame;
    if (f.x_offset < 0 || f.y_offset < 0 || f.width <= 0 || f.height <= 0 ||
        f.x_offset + f.width > width || f.y_offset + f.height > height)
        return refused(LoadReason("The WebP's first frame lies outside its canvas"));

    uint8_t* out = target(width, height);
    if (!out)
        return refused(LoadReason("Not enough memory for a picture of " + std::to_string(width) +
                                  " x " + std::to_string(height) + " pixels"));
    const size_t stride = size_t(width) * 4;
    WebPDecBuffer buffer;
    WebPInitDecBuffer(&buffer);
    buffer.colorspace = MODE_BGRA;
    buffer.is_external_memory = 1;
    buffer.u.RGBA.rgba = out + stride * size_t(f.y_offset) + size_t(f.x_offset) * 4;
    buffer.u.RGBA.stride = int(stride);
    buffer.u.RGBA.size = stride * size_t(f.height - 1) + size_t(f.width) * 4;
    int32_t rows = 0;
    VP8StatusCode status = VP8_STATUS_OK;
    {
        // Decoded on this thread: the incremental decoder starts none.
        const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPINewDecoder(&buffer));
        if (!decoder) {
            finish(out, f, width, height, 0);
            return refused(LoadReason("Not enough memory to decode the WebP"));
        }
        status = WebPIUpdate(decoder.get(), f.fragment.bytes, f.fragment.size);
        int lastY = 0;
        if (status == VP8_STATUS_OK)
            rows = f.height;
        else if (status == VP8_STATUS_SUSPENDED &&
                 WebPIDecGetRGB(decoder.get(), &lastY, nullptr, nullptr, nullptr))
            rows = std::clamp(lastY, 0, f.height);
    }
    WebPFreeDecBuffer(&buffer); // external memory: frees only what libwebp kept of its own
    finish(out, f, width, height, rows);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
        return refused(LoadReason(statusText(status)));
    if (rows == 0) return refused(LoadReason("The file ends before the first row of its picture"));
    PictureRead r;
    r.ok = true;
    r.width = width;
    r.height = height;
    r.bpp =
        (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ALPHA_FLAG) || f.has_alpha ? 32 : 24;
    if (rows < f.height) r.damage = kEndsEarly;
    return r;
}

} // namespace tl
