#pragma once
// Private temporary folders: made with owner-only rights under a fresh random name, so no other
// user can place or link the program's intermediate files beforehand.
#include <string>

namespace tl {

// The program's own folder below the system temporary folder, made on first use and removed when
// the program ends. Ends with a path separator; empty when it cannot be made.
std::string PrivateTempFolder();

} // namespace tl
