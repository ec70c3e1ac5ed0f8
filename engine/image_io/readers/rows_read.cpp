#include "engine/image_io/readers/rows_read.h"

#include "engine/image_io/readers/damage_notice.h"

namespace tl {

namespace {

// The most messages the road keeps of one load.
constexpr size_t kKept = 16;

} // namespace

void ReaderMessages::add(std::string message) {
    // Past what the road keeps of both runs, nothing more can count.
    if (all_.size() < kKept) all_.push_back(std::move(message));
}

std::string ReaderMessages::damage() const {
    std::vector<std::string> kept(all_.begin(), all_.begin() + ptrdiff_t(headerEnd_));
    for (size_t i = 0; i < all_.size() && kept.size() < kKept; ++i) kept.push_back(all_[i]);
    return DamageNotice(kept);
}

} // namespace tl
