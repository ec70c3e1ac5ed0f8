#pragma once
// Which of a library's messages during a load that succeeded mean that the file is damaged: the
// readers fill in what they could not read (a truncated JPEG's missing rows grey, a TIFF's
// unreadable strip black) and carry on, saying so only in a warning. Harmless warnings (an
// unknown tag, stray bytes between a JPEG's segments) are not damage.
#include <string>
#include <vector>

namespace tl {

// The first message that tells of missing or corrupt picture data, or empty.
std::string DamageNotice(const std::vector<std::string>& messages);

} // namespace tl
