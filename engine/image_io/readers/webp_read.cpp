/*
 * Reads the first frame of a WebP, or of an animation, straight into the target's storage, within
 * that storage's full canvas. The file is first checked by its RIFF tags, then the demuxer finds
 * the canvas size and the first frame. Both are checked against the cap, against each other and
 * against the size the frame's bitstream declares, all before storage is asked for. libwebp's
 * incremental decoder then writes BGRA rows in place at the frame's offset, in one update with
 * every byte the frame holds. finish() then blacks out everything it did not write and zeroes the
 * alpha bytes.
 */
#include "engine/image_io/readers/webp_read.h"

#include "engine/image_io/readers/header_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <webp/decode.h>
#include <webp/demux.h>

namespace tl {

namespace {

// Lets a unique_ptr end the demuxer on every return path.
struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
// Lets a unique_ptr end the incremental decoder; ReadWebp scopes it so it ends before the decode
// buffer is freed.
struct DecoderDeleter {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

// Owns a WebPIterator and releases it on every return path. It is zeroed at construction, so the
// release also meets defined fields when no frame was ever fetched into it.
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

// A result holding only the refusal's text, with the other fields left at their defaults.
DecodeResult refused(std::string reason) {
    DecodeResult r;
    r.reason = std::move(reason);
    return r;
}

// Out of memory and unsupported features get their own wording; libwebp's other failure codes all
// read as damaged data.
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
    // Rows outside the frame, or below the last row decoded, are blacked out whole. For example,
    // with y_offset 10, a frame 50 rows high and 20 rows decoded, only canvas rows 10 to 29 keep
    // their pixels.
    const size_t stride = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out + stride * size_t(y);
        const int32_t fy = y - f.y_offset;
        if (fy < 0 || fy >= rows) {
            std::memset(row, 0, stride);
            continue;
        }
        // The margins left and right of the frame are cleared. The frame check in ReadWebp keeps
        // x_offset + width within the canvas, so `right` never passes `stride`.
        std::memset(row, 0, size_t(f.x_offset) * 4);
        const size_t right = size_t(f.x_offset + f.width) * 4;
        std::memset(row + right, 0, stride - right);
        // MODE_BGRA puts alpha in the fourth byte; the picture's rows carry 0 there.
        for (int32_t x = f.x_offset; x < f.x_offset + f.width; ++x) row[size_t(x) * 4 + 3] = 0;
    }
}

} // namespace

DecodeResult ReadWebp(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    std::string reason;
    // Twelve bytes hold both tags: "RIFF" at offset 0 and "WEBP" at offset 8.
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WEBP", 4) != 0)
        return refused(LoadReason("The file is not a WebP file"));
    const WebPData data{bytes, size};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    // The partial demuxer accepts a file cut short; `state` then tells how far it parsed, and only
    // a parse error or a missing demuxer is refused here.
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&data, &state));
    if (!demux || state == WEBP_DEMUX_PARSE_ERROR)
        return refused(LoadReason(state == WEBP_DEMUX_PARSING_HEADER
                                      ? "The file ends inside its WebP header"
                                      : "The WebP's structure is damaged"));
    const int32_t width = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const int32_t height = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    // TooLarge runs only for positive sizes, so `reason` is empty exactly when the canvas declared
    // a zero or negative side.
    if (width <= 0 || height <= 0 || TooLarge(width, height, reason))
        return refused(reason.empty() ? LoadReason("The WebP declares no picture") : reason);
    FrameIterator frame;
    // libwebp numbers frames from 1. When the demuxer parsed the whole file and found none, the
    // file holds no picture; otherwise its data ended first.
    if (!WebPDemuxGetFrame(demux.get(), 1, frame.get()))
        return refused(LoadReason(state == WEBP_DEMUX_DONE
                                      ? "The WebP holds no picture"
                                      : "The file ends before its first picture"));
    const WebPIterator& f = *frame;
    // The pointer into the canvas (buffer.u.RGBA.rgba) and finish() both rely on the frame lying
    // wholly inside the canvas.
    if (f.x_offset < 0 || f.y_offset < 0 || f.width <= 0 || f.height <= 0 ||
        f.x_offset + f.width > width || f.y_offset + f.height > height)
        return refused(LoadReason("The WebP's first frame lies outside its canvas"));
    // libwebp writes the picture its data codes, which must fill the frame: a smaller one would
    // leave part of the frame unwritten.
    WebPBitstreamFeatures features;
    // A fragment whose features cannot be read is left for the decoder to report.
    if (WebPGetFeatures(f.fragment.bytes, f.fragment.size, &features) == VP8_STATUS_OK &&
        (features.width != f.width || features.height != f.height))
        return refused(LoadReason("The WebP's picture is not the size of its canvas or frame"));

    uint8_t* out = target(width, height);
    if (!out)
        return refused(LoadReason("Not enough memory for a picture of " + std::to_string(width) +
                                  " x " + std::to_string(height) + " pixels"));
    const size_t stride = size_t(width) * 4;
    WebPDecBuffer buffer;
    WebPInitDecBuffer(&buffer);
    buffer.colorspace = MODE_BGRA;
    buffer.is_external_memory = 1;
    // The decoder writes from the frame's top-left pixel on, with the canvas stride, so the frame
    // lands in place.
    buffer.u.RGBA.rgba = out + stride * size_t(f.y_offset) + size_t(f.x_offset) * 4;
    buffer.u.RGBA.stride = int(stride);
    // Ends at the frame's last pixel rather than a full stride further. For example, with a
    // 100-pixel canvas (stride 400) and a frame 40 wide and 3 high, this is 400 × 2 + 160 = 960
    // bytes.
    buffer.u.RGBA.size = stride * size_t(f.height - 1) + size_t(f.width) * 4;
    int32_t rows = 0;
    VP8StatusCode status = VP8_STATUS_OK;
    {
        // Decoded on this thread: the incremental decoder starts none.
        const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPINewDecoder(&buffer));
        // The canvas is blacked out even on this refusal, so every byte of the storage is written.
        if (!decoder) {
            finish(out, f, width, height, 0);
            return refused(LoadReason("Not enough memory to decode the WebP"));
        }
        // A single update with all the bytes: OK means the frame is complete, and SUSPENDED means
        // the data ran out partway.
        status = WebPIUpdate(decoder.get(), f.fragment.bytes, f.fragment.size);
        int lastY = 0;
        // On SUSPENDED, the rows decoded so far are asked for and clamped to the frame, and then
        // counted as kept.
        if (status == VP8_STATUS_OK)
            rows = f.height;
        else if (status == VP8_STATUS_SUSPENDED &&
                 WebPIDecGetRGB(decoder.get(), &lastY, nullptr, nullptr, nullptr))
            rows = std::clamp(lastY, 0, f.height);
    }
    WebPFreeDecBuffer(&buffer); // external memory: frees only what libwebp kept of its own
    // Runs after the decoder is gone, on every path that reaches here, so refusals below still
    // leave written storage.
    finish(out, f, width, height, rows);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
        return refused(LoadReason(statusText(status)));
    // The data ran out before a single row was decoded.
    if (rows == 0) return refused(LoadReason("The file ends before the first row of its picture"));
    DecodeResult r;
    r.ok = true;
    r.width = width;
    r.height = height;
    // The canvas's alpha flag or the frame's own alpha gives 32; otherwise 24.
    r.bpp =
        (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ALPHA_FLAG) || f.has_alpha ? 32 : 24;
    // libwebp may make every row of a frame whose last bytes are missing, from what it has.
    if (rows < f.height || !f.complete) r.damage = kEndsEarly;
    return r;
}

} // namespace tl
