/*
 * Holds what the header checks run on. FileBytes reads exact spans bounded by the size the file
 * had when opened. Walker buffers 4096-byte blocks for byte-at-a-time walks and searches,
 * ByteRanges counts each byte a directory points at only once, and DataTally judges whether a
 * walk's data makes enough of the picture. CheckHeader runs a format's check into a fresh
 * FormatNeeds, and RefusedByHeader turns what it declared into a reason, trying the cases in a
 * fixed order.
 */
#include "engine/image_io/readers/header_check.h"

#include "platform/core/file_io.h"

#include <algorithm>
#include <cstring>

namespace tl {

namespace walk {

bool FileBytes::read(uint64_t offset, void* out, size_t n) const {
    // The subtraction happens only once offset <= size is known, so it never wraps; a short read
    // counts as failure.
    return offset <= size_ && n <= size_ - offset && readAt(fd_, out, n, offset) == n;
}

bool Walker::fill(uint64_t at) {
    start_ = at;
    // Holds as much of the block as lies before the end; at or past the end it holds 0, so the
    // next byte() refills rather than serving stale bytes.
    held_ = std::min<uint64_t>(sizeof buffer_, f_.size() - std::min(at, f_.size()));
    if (held_ == 0 || !f_.read(at, buffer_, size_t(held_))) {
        held_ = 0;
        return false;
    }
    return true;
}

uint64_t Walker::find(uint64_t at, uint8_t value) {
    uint8_t b = 0;
    while (byte(at, b)) {
        // byte() has just loaded the block holding `at`, so memchr searches the rest of that
        // block; e.g. from 4000 in a block starting at 0 with 4096 held, it searches 96 bytes,
        // then goes on from 4096.
        const uint8_t* from = buffer_ + (at - start_);
        const void* hit = std::memchr(from, value, size_t(held_ - (at - start_)));
        if (hit) return at + uint64_t(static_cast<const uint8_t*>(hit) - from);
        at = start_ + held_;
    }
    return f_.size();
}

void ByteRanges::add(uint64_t offset, uint64_t length, uint64_t fileSize) {
    // Ranges are clipped to the file: length 100 at offset 950 in a 1000-byte file adds [950,
    // 1000).
    if (offset >= fileSize || length == 0) return;
    ranges_.emplace_back(offset, offset + std::min(length, fileSize - offset));
    // A directory may point millions of entries at a few bytes: merged as they come, the ranges
    // kept are never more than the distinct ones, twice over.
    if (ranges_.size() >= 2 * merged_ + 4096) merge();
}

void ByteRanges::merge() {
    std::sort(ranges_.begin(), ranges_.end());
    size_t kept = 0;
    for (const auto& [from, to] : ranges_) {
        // After sorting by start, a range beginning at or before the last kept end joins it, so
        // touching ranges [0,10) and [10,20) become [0,20).
        if (kept > 0 && from <= ranges_[kept - 1].second)
            ranges_[kept - 1].second = std::max(ranges_[kept - 1].second, to);
        else
            ranges_[kept++] = {from, to};
    }
    ranges_.resize(kept);
    merged_ = kept;
}

uint64_t ByteRanges::held() {
    // Merges first so overlapping and repeated ranges are counted once.
    merge();
    uint64_t held = 0;
    for (const auto& [from, to] : ranges_) held += to - from;
    return held;
}

bool DataTally::enough() const {
    // Made-up pixels never go below 0 when the data makes more than the picture holds. E.g. with
    // 10,000,000 pixels and 4,000,000 made, 6,000,000 are made up, which is more than
    // max(4,000,000, a megapixel), so the data is not enough.
    const uint64_t madeUp = pixels_ - std::min(made_, pixels_);
    return madeUp <= std::max(made_, kMadeUpPixels);
}

void DataTally::judge(Declared& d) const {
    if (enough()) return;
    d.refusal = LoadReason("The file does not hold what its format needs: its data makes " +
                           std::to_string(made_) + " of its picture's " + std::to_string(pixels_) +
                           " pixels");
}

} // namespace walk

FormatNeeds CheckHeader(HeaderCheck check, int fd, uint64_t fileSize) {
    FormatNeeds needs;
    // `needs` starts at zero, so a check that declares nothing leaves width, height and bytes at
    // 0, which RefusedByHeader lets through.
    needs.bytes = check(walk::FileBytes(fd, fileSize), needs);
    return needs;
}

bool TooLarge(int64_t width, int64_t height, std::string& reason) {
    // Header sizes reach 2^32 each, so the product is never formed.
    if (width <= 0 || height <= 0 || width <= kMaxLoadPixels / height) return false;
    reason = LoadReason("The picture is too large (" + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels)");
    return true;
}

bool RefusedByHeader(const FormatNeeds& needs, uint64_t fileSize, std::string& reason) {
    if (TooLarge(needs.width, needs.height, reason)) return true;
    if (!needs.refusal.empty()) {
        reason = needs.refusal;
        return true;
    }
    // Checked before the size comparison, since no file size could reach kNeverEnough.
    if (needs.bytes == kNeverEnough) {
        reason = LoadReason("The file does not hold what its format needs");
        return true;
    }
    if (fileSize < needs.bytes) {
        reason =
            LoadReason("The file is shorter than its format needs (" + std::to_string(fileSize) +
                       " of at least " + std::to_string(needs.bytes) + " bytes)");
        return true;
    }
    return false;
}

} // namespace tl
