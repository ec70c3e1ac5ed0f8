#pragma once
// What became of a stored step: applied, or why it could not be, in words the batch report
// shows after the step's name ("the new height is 0"). A step that could not be applied hands
// its input on unchanged.
#include <string>
#include <utility>

namespace tl {

struct StepResult {
    bool applied = true;
    std::string reason; // why not, when !applied

    static StepResult NotApplied(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return applied; }
};

} // namespace tl
