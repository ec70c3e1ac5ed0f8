#include "platform/core/clock.h"

#include <chrono>
#include <ctime>

namespace tl {
namespace {
std::function<uint32_t()>& source() {
    static std::function<uint32_t()> s;
    return s;
}
} // namespace

uint32_t timeGetTime() {
    if (source()) return source()();
    // Filters ask once a row; the coarse clock answers in a few nanoseconds at the resolution of
    // the scheduler tick, and the progress throttle needs no finer.
    timespec t{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) {
        using namespace std::chrono;
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    return static_cast<uint32_t>(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
}

void setClockSource(std::function<uint32_t()> s) { source() = std::move(s); }

} // namespace tl
