#pragma once
// Text that came from outside (a library's message about a hostile file, a decoder's reason) made
// fit to show in the report and in messages: valid UTF-8, no control characters of either set
// (C0, DEL, C1), and none of the marks that change the direction of the text around them.
#include <string>
#include <string_view>

namespace tl {

// Invalid UTF-8 becomes U+FFFD, a control a space, a direction mark nothing.
std::string CleanReportText(std::string_view text);

} // namespace tl
