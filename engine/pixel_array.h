#pragma once
// The bordered pixel array: a W x H picture with a two-pixel zero border on every side, stored
// byte for byte as a top-down 32-bit bitmap of (W + 4) x (H + 4) pixels. Indexed (channel, x, y)
// with channel 0 blue, 1 green, 2 red, 3 the fourth byte; x from -2 to W+1, y from -2 to H+1.
// A value type: copies are deep. Storage is recycled through a small pool, since fresh pages
// cost more than the work most image functions do on them.
#include "platform/core/bitmap.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tl {

// Hands a pixel buffer back to the pool of released buffers.
struct PixelPoolDeleter {
    size_t size = 0;
    void operator()(uint8_t* p) const;
};

// A result at least this large leaves the caches anyway: the loops that write it whole store past
// them, which spares reading in the lines they replace.
constexpr size_t kStreamedBytes = size_t(8) << 20;

class PixelArray {
public:
    // No pixels at all (an engine that has not been given a picture yet).
    PixelArray() = default;
    // A zero-filled bordered array for a W x H picture; W and H of 0 give just the border.
    // Throws std::length_error for a size that fits() refuses.
    PixelArray(int32_t width, int32_t height);
    // The same storage left as the pool hands it over, which may hold an earlier picture: only
    // for a loop that writes every byte, border included, before the array is read or handed on.
    static PixelArray unfilled(int32_t width, int32_t height);

    // Largest side and picture the engine accepts; callers test new sizes with fits() first.
    static constexpr int32_t kMaxSide = 1 << 18;
    static constexpr int64_t kMaxPixels = int64_t(1) << 30;
    static bool fits(int64_t width, int64_t height) {
        return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide &&
               (width + 4) * (height + 4) <= kMaxPixels;
    }

    PixelArray(const PixelArray& other);
    PixelArray& operator=(const PixelArray& other);
    PixelArray(PixelArray&& other) noexcept;
    PixelArray& operator=(PixelArray&& other) noexcept;
    ~PixelArray();

    bool isNull() const { return !data_; }
    int32_t width() const { return width_; }   // W (0 without pixels)
    int32_t height() const { return height_; } // H (0 without pixels)
    // Bytes per row, border included.
    ptrdiff_t stride() const { return ptrdiff_t(width_ + 4) * 4; }
    size_t byteSize() const { return size_t(stride()) * size_t(height_ + 4); }

    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    // The four bytes of pixel (x, y); x and y may reach two pixels into the border.
    uint8_t* pixel(int32_t x, int32_t y) {
        return data_.get() + (ptrdiff_t(y + 2) * (width_ + 4) + (x + 2)) * 4;
    }
    const uint8_t* pixel(int32_t x, int32_t y) const {
        return data_.get() + (ptrdiff_t(y + 2) * (width_ + 4) + (x + 2)) * 4;
    }
    uint8_t& at(int c, int32_t x, int32_t y) { return pixel(x, y)[c]; }
    uint8_t at(int c, int32_t x, int32_t y) const { return pixel(x, y)[c]; }

    // True when (x, y) lies inside the array, border included.
    bool holds(int32_t x, int32_t y) const {
        return data_ && x >= -2 && y >= -2 && x < width_ + 2 && y < height_ + 2;
    }

    friend bool operator==(const PixelArray& a, const PixelArray& b);

private:
    void allocate(int32_t width, int32_t height, bool zero);

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<uint8_t[], PixelPoolDeleter> data_;
};

// What the pool of released buffers may keep: at most `bytes` in at most `buffers` buffers
// (256 MiB in 8 unless changed). A batch with several pictures in flight raises them for its run,
// so each picture's arrays find the buffers of the one before it.
struct PixelPoolLimits {
    size_t bytes = 0;
    size_t buffers = 0;
    bool operator==(const PixelPoolLimits&) const = default;
};
// The limits in force, or those the pool is about to return to (relaxPixelPoolLimits).
PixelPoolLimits pixelPoolLimits();
// Buffers beyond new limits go back to the system at once.
void setPixelPoolLimits(PixelPoolLimits limits);
// The limits become `limits` once `after` has passed, unless new limits are set before that:
// a batch run started soon after the last one finds that run's buffers still there, and an idle
// program gives them back, as allocators let freed memory go only after a few seconds.
// `whenDue`, if any, runs on the pool's own thread once they fall due, and not at all when new
// limits come first: what else a run keeps for the next goes with its buffers.
void relaxPixelPoolLimits(PixelPoolLimits limits, std::chrono::milliseconds after,
                          std::function<void()> whenDue = {});
// The bytes the pool holds now (tests and benchmarks).
size_t pixelPoolHeldBytes();

// BITMAPBITS: a bitmap header and the pixels that belong to it, used to read a bitmap's pixels.
struct BITMAPBITS {
    BITMAPINFOHEADER Header;
    int32_t width = 0, height = 0; // pixel size of Bits
    std::vector<uint8_t> Bits;     // 32-bit rows, top-down
};

// Prepares the record for an unbordered W x H picture: zero pixels and a top-down header.
void InitBitsHeader(BITMAPBITS& rec, int32_t width, int32_t height);

// Describes a bordered array as the bitmap it is byte for byte: the header of a top-down
// (W + 4) x (H + 4) picture, and a copy of the array's bytes as the record's pixels. The header
// follows W and H as given, while the record's width and height follow the copied array, so a
// reader bounded by them stays inside the pixels whatever the header says. False, and the
// record left alone, when W + 4 or H + 4 does not fit a header field.
bool BitsToDIB(BITMAPBITS& rec, const PixelArray& px, int32_t width, int32_t height);

// Zeroes the border of an array, for one made unfilled whose picture area is then written whole.
void clearBorder(PixelArray& px);

// Copies rows of an unbordered top-down 32-bit picture into the picture area of a bordered array.
void copyRowsIntoBordered(const uint8_t* rows, int32_t width, int32_t height, PixelArray& dst);

// A bordered array of such a picture: its rows, and a zero border, each byte written once.
// Throws std::length_error for a size that fits() refuses.
PixelArray borderedFromRows(const uint8_t* rows, int32_t width, int32_t height);

} // namespace tl
