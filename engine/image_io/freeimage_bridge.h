#pragma once
// The bridge between FreeImage bitmaps and the program's own 32-bit bitmaps, with the library's
// start-up and the keep-first error text in which loads and saves leave their reasons.
#include "engine/image_io/freeimage_handle.h"
#include "platform/core/bitmap.h"
#include "platform/core/bitmap_target.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tl {

// The last failure noticed by the bridge ("[procedure] what failed"); a diagnostic only.
std::string& FreeImageLastError();

// Starts FreeImage (once for the program's life) and routes its messages to FreeImageLastError.
void InitFreeImage();
// FreeImage's message callback: the message replaces any earlier text of the thread's.
void FreeImageMessage(FREE_IMAGE_FORMAT format, const char* message);

// While it lives, FreeImage's messages on this thread are kept here too (the first 16): a
// reader that carries on over damaged data says so only there.
class FreeImageMessages {
public:
    FreeImageMessages();
    ~FreeImageMessages();
    FreeImageMessages(const FreeImageMessages&) = delete;
    FreeImageMessages& operator=(const FreeImageMessages&) = delete;
    const std::vector<std::string>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    std::vector<std::string> messages_;
    std::vector<std::string>* outer_;
};
// Stores the text unless a text is already held and keepFirst is true.
void SetFreeImageError(const std::string& text, bool keepFirst);

// Makes an owned 32-bit bitmap (fourth byte 0) holding the FreeImage bitmap's picture. Any
// bitmap held in `out` is dropped first. The FreeImage bitmap stays the caller's.
bool FreeImage_BMP_From_DIB(FIBITMAP* dib, Bitmap32& out);
// Converts the FreeImage bitmap's picture to 32-bit rows top-down (fourth byte 0), written into
// the storage that `target`(width, height) hands out once the size is known (width x height x 4
// bytes; null refuses). Leaves its reason like FreeImage_BMP_From_DIB.
bool FreeImage_ConvertToBgr0(FIBITMAP* dib,
                             const std::function<uint8_t*(int32_t, int32_t)>& target);
// Makes a 32-bit FreeImage bitmap holding the bitmap's picture. Any bitmap held in `out` is
// released first; the one returned is the caller's.
bool FreeImage_DIB_From_BMP(const Bitmap32& bitmap, FiBitmap& out);
// The bitmap's picture as a 24-bit FreeImage bitmap (the fourth byte not kept) whose pixels lie
// in `storage` (made to size and written in one pass), not in memory of FreeImage's own: storage
// kept from one picture to the next is then all a conversion touches. Null for an empty bitmap or
// one whose pixels fall short of its size. `storage` must outlive the result and stay untouched
// meanwhile.
FiBitmap FreeImage_DIB24_Over(const Bitmap32& bitmap, std::vector<uint8_t>& storage);
// Copies the bitmap onto a device context at (x, y): a core pixel surface, or a Qt device
// context such as a picture box's. A width or height below 1 means the bitmap's own; with
// invert, every colour is drawn inverted; the part outside the target is clipped.
bool FreeImage_RenderBitmap(const Bitmap32& bitmap, BitmapTarget& dc, int32_t x, int32_t y,
                            int32_t width, int32_t height, bool invert);
// The bitmap's width or height; 0 (with a reason) for an empty bitmap.
int32_t FreeImage_GetBitmapWidth(const Bitmap32& bitmap);
int32_t FreeImage_GetBitmapHeight(const Bitmap32& bitmap);

} // namespace tl
