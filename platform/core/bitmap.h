#pragma once
// Device-independent bitmaps as the engine needs them: an owned 32-bit top-down bitmap, the
// 40-byte bitmap header, and GetDIBits over them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tl {

struct BITMAPINFOHEADER {
    int32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // negative: rows top-down
    int16_t biPlanes = 1;
    int16_t biBitCount = 32;
    int32_t biCompression = 0;
    int32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    int32_t biClrUsed = 0;
    int32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// An owned 32-bit bitmap: rows top-down, 4 bytes a pixel in the order blue, green, red, fourth.
struct Bitmap32 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    Bitmap32() = default;
    Bitmap32(int32_t w, int32_t h)
        : width(w > 0 ? w : 0), height(h > 0 ? h : 0), pixels(std::size_t(width) * height * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    // True when the pixels hold every row the size claims: a reader may then trust the size.
    bool holdsItsPixels() const {
        return !empty() && width <= INT32_MAX / 4 &&
               std::size_t(width) <= pixels.size() / 4 / std::size_t(height);
    }
    int32_t stride() const { return width * 4; }
    uint8_t* row(int32_t y) { return pixels.data() + std::size_t(y) * stride(); }
    const uint8_t* row(int32_t y) const { return pixels.data() + std::size_t(y) * stride(); }
};

// Gives `storage` room for `bytes` without touching it, keeping what it has when it is large
// enough; new storage is asked for on huge pages. Contents are not kept when new storage is
// taken; throws std::bad_alloc as vector does.
void ReservePictureStorage(std::vector<uint8_t>& storage, std::size_t bytes);
// Storage kept from one picture to the next, made `bytes` long for the next to be written over:
// grown as ReservePictureStorage grows it, and let go first when it holds more than twice what
// is asked, so that one large picture does not stay with it for good. What it held is lost.
void SizePictureStorage(std::vector<uint8_t>& storage, std::size_t bytes);

// Reads `lines` rows from `firstLine` of the bitmap into `out` as 32-bit pixels in the row order
// and width that the header asks for (biWidth, biHeight < 0 for top-down). Rows and columns the
// bitmap does not have are left as they were. Returns the number of rows copied.
int32_t GetDIBits(const Bitmap32& bitmap, int32_t firstLine, int32_t lines, uint8_t* out,
                  const BITMAPINFOHEADER& header);

} // namespace tl
