/*
 * Sizes reusable picture storage and copies rows of an owned top-down bitmap into a caller's
 * buffer laid out by a bitmap header. ReservePictureStorage takes fresh storage only when the
 * current capacity falls short. SizePictureStorage first drops storage that is far too large, then
 * reserves and resizes. GetDIBits maps bottom-up scan numbers onto source rows, and onto
 * destination rows in the header's order.
 */
#include "platform/core/bitmap.h"

#include "platform/core/huge_pages.h"

#include <algorithm>
#include <cstring>

namespace tl {

void ReservePictureStorage(std::vector<uint8_t>& storage, std::size_t bytes) {
    if (storage.capacity() >= bytes) return;
    std::vector<uint8_t> fresh;
    fresh.reserve(bytes);
    AdviseHugePages(fresh.data(), bytes);
    storage.swap(fresh);
}

void SizePictureStorage(std::vector<uint8_t>& storage, std::size_t bytes) {
    // Example: with a capacity of 100 and 40 bytes asked, 50 > 40, so the storage is released
    // before it grows back to 40.
    if (storage.capacity() / 2 > bytes) std::vector<uint8_t>().swap(storage);
    if (storage.size() < bytes) ReservePictureStorage(storage, bytes);
    storage.resize(bytes);
}

int32_t GetDIBits(const Bitmap32& bitmap, int32_t firstLine, int32_t lines, uint8_t* out,
                  const BITMAPINFOHEADER& h) {
    if (!out || h.biBitCount != 32 || h.biCompression != 0 || h.biWidth <= 0 || h.biHeight == 0 ||
        firstLine < 0 || lines <= 0 || bitmap.empty())
        return 0;
    const int64_t outHeight = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    const bool topDown = h.biHeight < 0;
    const size_t outStride = size_t(h.biWidth) * 4;
    const int32_t cols = std::min(h.biWidth, bitmap.width);
    int32_t copied = 0;
    for (int64_t i = 0; i < lines; ++i) {
        // Scan line n counts from the bottom of the picture, as device-independent bitmaps do.
        const int64_t scan = firstLine + i;
        if (scan >= outHeight || scan >= bitmap.height) break;
        // Example: with a height of 10, scan 0 reads source row 9; a top-down header of 10 rows
        // puts it in output row 9, a bottom-up one in row i.
        const int64_t srcRow = bitmap.height - 1 - scan;
        const int64_t dstRow = topDown ? outHeight - 1 - scan : i;
        std::memcpy(out + size_t(dstRow) * outStride, bitmap.row(int32_t(srcRow)),
                    size_t(cols) * 4);
        ++copied;
    }
    return copied;
}

} // namespace tl
