#pragma once
// The HEVC and AV1 decoders libheif hands a HEIF or AVIF picture's data to: libde265 and dav1d,
// driven by us so that they decode on the calling thread and within the pixel cap. libheif's own
// plugins for them start worker threads (one for libde265, one a processor core for dav1d), which
// the decoder program may not do, and allocate whatever picture the data declares.

#include <cstdint>

namespace tl {

// While one lives, the decoders make no picture larger than `width` x `height` (a picture's
// declared size, either way round) by more than the largest coding block, 64 pixels, each way:
// coded data may declare any size of its own, and its decoder would allocate that. One at a time.
class HeifPictureLimit {
public:
    HeifPictureLimit(int64_t width, int64_t height);
    ~HeifPictureLimit();
    HeifPictureLimit(const HeifPictureLimit&) = delete;
    HeifPictureLimit& operator=(const HeifPictureLimit&) = delete;
};

// Starts libheif and puts these two decoders ahead of its own, once for the process's life. Safe
// to call from any thread; every later call returns at once.
void InitHeifDecoders();

} // namespace tl
