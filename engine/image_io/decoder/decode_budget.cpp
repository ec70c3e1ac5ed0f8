#include "engine/image_io/decoder/decode_budget.h"

#include <algorithm>

namespace tl {

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
// What any file may take: 1 s and 256 MB.
constexpr uint64_t kLeastMemory = 256 * kMiB;
constexpr uint32_t kLeastSeconds = 1;
// What a picture's decode needs beside its pixels: the libraries' tables and buffers.
constexpr uint64_t kBesidePixels = 64 * kMiB;
// A library holds the picture at its depth (at least four bytes a pixel here), once as read and
// once converted, with room for the rows of a third pass: three copies.
constexpr uint64_t kCopies = 3;
// Where a header declares no depth, the deepest a library makes: four channels of 32-bit floats.
constexpr uint64_t kDeepestPixelBytes = 16;
// The slowest decode of a picture the libraries here make (progressive or many-layered data),
// with a wide margin: 8 million pixels a second; and of a file's bytes, 32 MiB a second.
constexpr uint64_t kPixelsASecond = uint64_t(8) << 20;
constexpr uint64_t kBytesASecond = 32 * kMiB;
// The most any budget gives: what the decoder's own limit leaves, and the loader's timeout.
constexpr uint64_t kMostMemory = uint64_t(5) << 30;
constexpr uint32_t kMostSeconds = 60;

uint64_t ceilDiv(uint64_t a, uint64_t b) {
    return a / b + (a % b != 0);
}

DecodeBudget capped(uint64_t memory, uint64_t seconds) {
    return {std::min(memory, kMostMemory),
            uint32_t(std::min<uint64_t>(seconds, kMostSeconds) * kBudgetSlowdown)};
}

} // namespace

DecodeBudget HeaderBudget() {
    return capped(kLeastMemory, 2 * kLeastSeconds);
}

DecodeBudget BudgetFor(const HeaderBound& bound) {
    if (bound.width > 0 && bound.height > 0 && bound.width <= kMaxLoadPixels &&
        bound.height <= kMaxLoadPixels) {
        const auto pixels = uint64_t(std::min(bound.width * bound.height, kMaxLoadPixels));
        const uint64_t pixelBytes = bound.bitsPerPixel > 0
                                        ? std::max<uint64_t>(4, ceilDiv(uint64_t(bound.bitsPerPixel), 8))
                                        : kDeepestPixelBytes;
        return capped(std::max(kLeastMemory, kBesidePixels + pixels * pixelBytes * kCopies),
                      kLeastSeconds + ceilDiv(pixels, kPixelsASecond) +
                          bound.fileSize / kBytesASecond);
    }
    // The picture is not known: each started MiB of the file counts as a small file.
    const uint64_t megabytes = std::max<uint64_t>(1, ceilDiv(bound.fileSize, kMiB));
    return capped(kLeastMemory * megabytes, kLeastSeconds * megabytes);
}

std::string OverTimeReason(const DecodeBudget& budget) {
    return LoadReason("The decoder went over this file's budget of " +
                      std::to_string(budget.cpuSeconds) + " s of processor time and was stopped");
}

std::string OverMemoryReason(const DecodeBudget& budget) {
    return LoadReason("The decoder went over this file's budget of " +
                      std::to_string(budget.memoryBytes / kMiB) + " MB of memory and was stopped");
}

} // namespace tl
