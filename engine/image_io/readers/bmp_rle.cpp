#include "engine/image_io/readers/bmp_rle.h"

#include "engine/image_io/readers/bmp_runs.h"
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

// The file's bytes as the walk reads them: mapped, read where they lie.
class MappedBytes {
public:
    MappedBytes(const uint8_t* bytes, uint64_t size) : bytes_(bytes), size_(size) {}
    bool bytes(uint64_t at, uint8_t* out, size_t n) const {
        if (at > size_ || n > size_ - at) return false;
        std::memcpy(out, bytes_ + at, n);
        return true;
    }
    uint64_t size() const { return size_; }
    const uint8_t* at(uint64_t pos) const { return bytes_ + pos; }

private:
    const uint8_t* bytes_;
    uint64_t size_;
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

// The picture the runs write. They only move forward (right along a row, up to later rows), so
// what they pass without writing is made black once, as they pass it, and every pixel is written
// once.
template <bool Rle4> class Canvas {
public:
    Canvas(uint8_t* pixels, int64_t width, int64_t height, bool topDown, const Colours& colours)
        : place_(width, height), pixels_(pixels), stride_(size_t(width) * 4), topDown_(topDown),
          colours_(colours) {}

    int64_t x() const { return place_.x(); }
    int64_t y() const { return place_.y(); }
    bool full() const { return place_.full(); }
    bool whole() const { return place_.whole(); }

    // The rows left behind are black from where the runs left them.
    void moveTo(int64_t x, int64_t y) {
        if (y > place_.y()) {
            blackTo(place_.width());
            for (int64_t row = place_.y() + 1, last = std::min(y, place_.height()); row < last;
                 ++row)
                std::memset(rowAt(row), 0, stride_);
            done_ = 0;
        }
        place_.moveTo(x, y);
    }
    void repeat(int64_t n, uint8_t code) {
        int64_t fit = 0;
        uint8_t* at = run(n, fit);
        if (!at) return;
        if constexpr (Rle4)
            fillPairs(at, fit, colours_[code >> 4], colours_[code & 15]);
        else
            fill(at, fit, colours_[code]);
    }
    // Indices the file ends before are black.
    void literal(int64_t n, const uint8_t* data, uint64_t held) {
        int64_t fit = 0;
        uint8_t* at = run(n, fit);
        if (!at) return;
        const int64_t k = std::min<int64_t>(fit, int64_t(held));
        for (int64_t i = 0; i < k; ++i) {
            const uint8_t index = Rle4 ? (i & 1 ? data[i / 2] & 15 : data[i / 2] >> 4) : data[i];
            std::memcpy(at + 4 * i, &colours_[index], 4);
        }
        fill(at + 4 * k, fit - k, 0);
    }

    // Black wherever the runs did not reach.
    void finish() { moveTo(0, place_.height()); }

private:
    // Where a run of `n` pixels at the place writes (black before it), and how many of them fit
    // before the row's end. Null when none fit.
    uint8_t* run(int64_t n, int64_t& fit) {
        const int64_t x = place_.x();
        fit = place_.run(n);
        if (fit <= 0) return nullptr;
        blackTo(x);
        done_ = x + fit;
        return rowAt(place_.y()) + 4 * x;
    }
    uint8_t* rowAt(int64_t y) const {
        return pixels_ + stride_ * size_t(topDown_ ? y : place_.height() - 1 - y);
    }
    void blackTo(int64_t x) {
        if (x <= done_) return;
        std::memset(rowAt(place_.y()) + 4 * done_, 0, size_t(x - done_) * 4);
        done_ = x;
    }

    RunPlace place_;
    uint8_t* pixels_;
    size_t stride_;
    bool topDown_;
    const Colours& colours_;
    int64_t done_ = 0; // the pixels of row y written so far, from its start
};

template <bool Rle4>
bool readRuns(MappedBytes in, uint64_t start, const Colours& colours, uint8_t* pixels,
              int64_t width, int64_t height, bool topDown) {
    Canvas<Rle4> canvas(pixels, width, height, topDown, colours);
    const bool cut = WalkBmpRuns<Rle4>(in, start, canvas);
    canvas.finish();
    return cut;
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
    const MappedBytes in(bytes, size);
    const bool cut = rle4
                         ? readRuns<true>(in, start, colours, pixels, width, height, h.height < 0)
                         : readRuns<false>(in, start, colours, pixels, width, height, h.height < 0);
    r.ok = true;
    r.width = int32_t(width);
    r.height = int32_t(height);
    r.bpp = rle4 ? 4 : 8;
    if (cut) r.damage = kEndsEarly;
    return r;
}

} // namespace tl
