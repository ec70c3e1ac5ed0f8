// Feeds our reader of run-length Targa files malformed and cut files, as the decoder hands them
// over: through a descriptor. Whatever the file holds, every byte of the picture's storage is
// written (read twice, into storage filled two ways, the pictures must agree), and nothing is
// written past it.
#include "engine/image_io/readers/targa_rle.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Pictures up to a megapixel get storage, as in the other harnesses: a header claiming more
// costs an input no more than its reading.
constexpr int64_t kMostPixels = int64_t(1) << 20;

int file() {
    static const int fd = memfd_create("targa-rle-fuzz", MFD_CLOEXEC);
    return fd;
}

std::optional<tl::TargaRead> readInto(size_t size, std::vector<uint8_t>& pixels, uint8_t fill) {
    return tl::ReadRunLengthTarga(file(), size, [&](int32_t w, int32_t h) -> uint8_t* {
        if (int64_t(w) * h > kMostPixels) return nullptr;
        pixels.assign(size_t(w) * size_t(h) * 4, fill);
        return pixels.data();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = file();
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
    std::vector<uint8_t> a, b;
    const std::optional<tl::TargaRead> ra = readInto(size, a, 0x5A);
    const std::optional<tl::TargaRead> rb = readInto(size, b, 0xA5);
    if (ra.has_value() != rb.has_value()) __builtin_trap();
    if (ra && ra->ok && (a != b || ra->width <= 0 || ra->height <= 0)) __builtin_trap();
    return 0;
}
