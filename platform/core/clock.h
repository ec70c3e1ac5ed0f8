#pragma once
// The millisecond clock that throttles progress events. Tests replace it with a fake.
#include <cstdint>
#include <functional>

namespace tl {

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t timeGetTime();

// Replaces the clock; an empty function restores the real one.
void setClockSource(std::function<uint32_t()> source);

} // namespace tl
