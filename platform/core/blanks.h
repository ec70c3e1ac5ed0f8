#pragma once
// Trimming of blanks (0x20) only, as the stored texts are padded: tabs, line breaks and other
// white space are part of a text and stay.
#include <string>
#include <string_view>

namespace tl {

inline std::string trimRightBlanks(std::string_view s) {
    const size_t last = s.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

inline std::string trimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return trimRightBlanks(s.substr(first));
}

} // namespace tl
