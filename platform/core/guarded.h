#pragma once
// Runs a step of an event handler so that no exception leaves the handler: a step that fails
// is skipped and the handler goes on with the next.
namespace tl {

template <class F> void guarded(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

} // namespace tl
