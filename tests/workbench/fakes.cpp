/*
 * Defines Script's checks and the fakes' call texts. Each fake turns its arguments into a text
 * call and passes it to Script::take. take writes the call to the shared log, compares it with the
 * front of the expected queue, and returns the answer paired with that expectation.
 */
#include "fakes.h"

#include <gtest/gtest.h>

namespace tl::test {

// Runs at the end of a test: every expectation still queued is reported, so a missing call fails
// even though nothing asked for it.
template <class Answer> Script<Answer>::~Script() {
    for (const auto& [call, answer] : expected_)
        ADD_FAILURE() << "expected call not made: " << call;
}

template <class Answer> Answer Script<Answer>::take(const std::string& call) {
    // The call is logged before any check, so the log also shows unexpected calls.
    log_.push_back(call);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected call: " << call;
        // An unexpected call is answered with the default Answer: false, an empty string or
        // nullopt.
        return Answer{};
    }
    auto [expectedCall, answer] = std::move(expected_.front());
    expected_.pop_front();
    // A mismatch is reported, but the expectation is still consumed and its answer returned, so
    // one wrong call does not shift every later one.
    EXPECT_EQ(call, expectedCall);
    return answer;
}

// The members are defined in this file rather than the header, so every Answer type used by the
// fakes is instantiated here.
template class Script<NoAnswer>;
template class Script<bool>;
template class Script<std::string>;
template class Script<std::optional<std::string>>;
template class Script<std::optional<uint32_t>>;

std::string FakeMessages::call(const QString& text, MessageIcon icon, const QString& title) {
    // Any icon other than Information or Exclamation prints as "critical".
    const char* iconName = icon == MessageIcon::Information   ? "information"
                           : icon == MessageIcon::Exclamation ? "exclamation"
                                                              : "critical";
    return "MsgBox(" + text.toStdString() + "|" + iconName + "|" + title.toStdString() + ")";
}

namespace {
std::string request(const char* name, const FileDialogRequest& r) {
    return std::string(name) + "(" + r.filter.toStdString() + "|" + r.initialFolder + "|" +
           r.fileName + ")";
}
} // namespace

std::optional<std::string> FakeFileDialogs::ShowOpen(const FileDialogRequest& r) {
    return script.take(request("ShowOpen", r));
}

std::optional<std::string> FakeFileDialogs::ShowSave(const FileDialogRequest& r) {
    std::string call = request("ShowSave", r);
    // Inserts before the closing parenthesis at size() - 1, so "ShowSave(f|d|n)" becomes
    // "ShowSave(f|d|n|ext|ask)".
    call.insert(call.size() - 1,
                "|" + r.extension + "|" + (r.confirmOverwrite ? "ask" : "no question"));
    return script.take(call);
}

bool FakeColourPicker::Init(uint32_t clrColor, uint32_t& clrNew) {
    const auto answer = script.take("Init(" + std::to_string(clrColor) + ")");
    // A nullopt answer stands for Cancel: the fake returns false and leaves clrNew as it was.
    if (!answer) return false;
    clrNew = *answer;
    return true;
}

} // namespace tl::test
