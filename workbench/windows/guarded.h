#pragma once
// Event handlers never let an exception reach Qt's event loop: a handler that throws is ended
// where it failed, as a failing statement is, and the program goes on.
#include <QtGlobal>
#include <exception>
#include <utility>

namespace tl {

// A handler without arguments, wrapped; connect it to a signal of any arguments. `onFailure`
// runs after a handler was ended by an error.
template <class F, class G = void (*)()>
auto guardedSlot(
    F handler, G onFailure = [] {}) {
    return [handler = std::move(handler), onFailure = std::move(onFailure)]() {
        try {
            handler();
            return;
        } catch (const std::exception& e) {
            qWarning("handler ended by an error: %s", e.what());
        } catch (...) {
            qWarning("handler ended by an unknown error");
        }
        onFailure();
    };
}

} // namespace tl
