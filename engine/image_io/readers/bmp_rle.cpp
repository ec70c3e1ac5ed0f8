#include "engine/image_io/readers/bmp_rle.h"

#include "engine/image_io/readers/header_check.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tl {

namespace {

// Every index a byte holds, as the four bytes of a pixel (blue, green, red, 0): the palette's
// entries the file holds, black for the rest.
using Colours = std::array<uint32_t, 256>;

// The palette ends where the pixels begin, or the file does, if before its declared end.
Colours coloursOf(const uint8_t* bytes, size_t size, const BmpHeader& h, uint64_t pixelsStart) {
    Colours c{};
    const uint64_t first = BmpPaletteStart(h), end = std::min<uint64_t>(size, pixelsStart);
    const uint32_t entries = BmpPaletteEntries(h);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t at = first + 4 * uint64_t(i);
        if (at + 3 > end) break;
        const uint8_t pixel[4] = {bytes[at], bytes[at + 1], bytes[at + 2], 0};
        std::memcpy(&c[i], pixel, 4);
    }
    return c;
}

// The place the runs write at, and what of the picture they have passed. The runs only move
// forward (right along a row, up to later rows), so what they pass without writing is made
// black once, as they pass it, and every pixel is written once.
class Canvas {
public:
    Canvas(uint8_t* pixels, int64_t width, int64_t height, bool topDown)
        : pixels_(pixels), stride_(size_t(width) * 4), width_(width), height_(height),
          topDown_(topDown) {}

    int64_t x() const { return x_; }
    int64_t y() const { return y_; }
    // No run can write any more: past the last row.
    bool full() const { return y_ >= height_; }
    // Every pixel was reached: past the last row, or at the end of the last row.
    bool whole() const { return full() || (y_ == height_ - 1 && x_ >= width_); }

    // Goes to (x, y), y not below the present row; the rows left behind are black from where
    // the runs left them. Past the row's end x stays at the end: nothing more is written there.
    void moveTo(int64_t x, int64_t y) {
        if (y > y_) {
            blackTo(width_);
            for (const int64_t last = std::min(y, height_); ++y_ < last;)
                std::memset(row(), 0, stride_);
            y_ = y;
            done_ = 0;
        }
        x_ = std::min(x, width_);
    }

    // Where a run of `n` pixels at the present place writes (black before it), and how many of
    // them fit before the row's end; the place moves on by `n`. Null when none fit.
    uint8_t* run(int64_t n, int64_t& fit) {
        fit = full() ? 0 : std::min(n, width_ - x_);
        uint8_t* at = nullptr;
        if (fit > 0) {
            blackTo(x_);
            at = row() + 4 * x_;
            done_ = x_ + fit;
        }
        x_ = std::min(x_ + n, width_);
        return at;
    }

    // Black wherever the runs did not reach.
    void finish() { moveTo(0, height_); }

private:
    uint8_t* row() const { return pixels_ + stride_ * size_t(topDown_ ? y_ : height_ - 1 - y_); }
    void blackTo(int64_t x) {
        if (x <= done_) return;
        std::memset(row() + 4 * done_, 0, size_t(x - done_) * 4);
        done_ = x;
    }

    uint8_t* pixels_;
    size_t stride_;
    int64_t width_, height_;
    bool topDown_;
    int64_t x_ = 0, y_ = 0; // y counts rows in the file's order
    int64_t done_ = 0;      // the pixels of row y written so far, from its start
};

void fill(uint8_t* at, int64_t n, uint32_t colour) {
    for (int64_t i = 0; i < n; ++i) std::memcpy(at + 4 * i, &colour, 4);
}

// Pixels of two colours in turn, the first first.
void fillPairs(uint8_t* at, int64_t n, uint32_t first, uint32_t second) {
    int64_t i = 0;
    for (; i + 1 < n; i += 2) {
        std::memcpy(at + 4 * i, &first, 4);
        std::memcpy(at + 4 * i + 4, &second, 4);
    }
    if (i < n) std::memcpy(at + 4 * i, &first, 4);
}

// Walks the runs from `p` to `end`; true when the file ended before the picture did.
template <bool Rle4>
bool walkRuns(const uint8_t* p, const uint8_t* end, const Colours& colours, Canvas& canvas) {
    int64_t fit = 0;
    while (!canvas.full()) {
        if (end - p < 2) return !canvas.whole();
        const uint8_t n = p[0], code = p[1];
        p += 2;
        if (n > 0) { // n pixels of one index, or of two in turn
            if (uint8_t* at = canvas.run(n, fit)) {
                if constexpr (Rle4)
                    fillPairs(at, fit, colours[code >> 4], colours[code & 15]);
                else
                    fill(at, fit, colours[code]);
            }
        } else if (code == 0) { // end of line
            canvas.moveTo(0, canvas.y() + 1);
        } else if (code == 1) { // end of picture
            return false;
        } else if (code == 2) { // delta: right and up
            if (end - p < 2) return !canvas.whole();
            canvas.moveTo(canvas.x() + p[0], canvas.y() + p[1]);
            p += 2;
        } else { // `code` indices as they are, padded to a whole number of 16-bit words
            const int64_t bytes = Rle4 ? (code + 1) / 2 : code;
            const int64_t held = std::min<int64_t>(bytes, end - p);
            const int64_t pixels = Rle4 ? std::min<int64_t>(code, 2 * held) : held;
            if (uint8_t* at = canvas.run(code, fit)) {
                const int64_t n = std::min(fit, pixels);
                for (int64_t i = 0; i < n; ++i) {
                    const uint8_t index = Rle4 ? (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i];
                    std::memcpy(at + 4 * i, &colours[index], 4);
                }
                fill(at + 4 * n, fit - n, 0);
            }
            if (held < bytes) return true;
            p += std::min<int64_t>(bytes + (bytes & 1), end - p);
        }
    }
    return false;
}

RunLengthBmpRead refused(std::string why) {
    RunLengthBmpRead r;
    r.reason = LoadReason(why);
    return r;
}

} // namespace

bool IsRunLengthBmp(const BmpHeader& h) {
    const bool windows = h.infoSize == 40 || h.infoSize == 52 || h.infoSize == 56 ||
                         h.infoSize == 108 || h.infoSize == 124;
    return (windows || IsOs2Bmp(h)) && (h.compression == kBmpRle8 || h.compression == kBmpRle4);
}

RunLengthBmpRead ReadRunLengthBmp(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    BmpHeader h;
    if (!bytes || !ReadBmpHeader(bytes, size, h) || !IsRunLengthBmp(h))
        return refused("The file is no run-length BMP");
    const bool rle4 = h.compression == kBmpRle4;
    if (h.bpp != (rle4 ? 4u : 8u))
        return refused("The BMP's runs are of " + std::string(rle4 ? "4" : "8") +
                       "-bit pixels, but its pixels have " + std::to_string(h.bpp) + " bits");
    const int64_t width = h.width, height = h.height < 0 ? -h.height : h.height;
    if (width <= 0 || height <= 0) return refused("The picture's size could not be read");
    RunLengthBmpRead r;
    if (TooLarge(width, height, r.reason)) return r;
    uint8_t* pixels = target(int32_t(width), int32_t(height));
    if (!pixels) return refused("Not enough memory for the picture");
    const uint64_t start = std::min<uint64_t>(BmpPixelsStart(h), size);
    const Colours colours = coloursOf(bytes, size, h, start);
    Canvas canvas(pixels, width, height, h.height < 0);
    const bool cut = rle4 ? walkRuns<true>(bytes + start, bytes + size, colours, canvas)
                          : walkRuns<false>(bytes + start, bytes + size, colours, canvas);
    canvas.finish();
    r.ok = true;
    r.width = int32_t(width);
    r.height = int32_t(height);
    r.bpp = rle4 ? 4 : 8;
    if (cut) r.damage = kEndsEarly;
    return r;
}

} // namespace tl
