#pragma once
// Records the names of the signals a control raises, in the order they come.
#include <QObject>
#include <string>
#include <vector>

namespace tl::test {

class EventLog {
public:
    template <class Obj, class... Args>
    void watch(Obj* obj, void (Obj::*signal)(Args...), const char* name) {
        QObject::connect(obj, signal, obj, [this, name](Args...) { names.emplace_back(name); });
    }
    std::vector<std::string> take() { return std::exchange(names, {}); }

    std::vector<std::string> names;
};

} // namespace tl::test
