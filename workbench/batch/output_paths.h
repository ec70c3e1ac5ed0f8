#pragma once
// Where a batch run writes: the destination folder as the run keeps it, each picture's output
// name (generic name, basket position, extension) and the checks that keep the run from writing
// outside the folder or over a picture it reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tl {

// The destination folder's text with "/" appended when it does not end in one; an empty text
// stays empty (no folder).
std::string DestinationPath(const std::string& text);

// genericName & position & "." & extension, the position in plain decimal digits.
std::string OutputName(const std::string& genericName, int32_t position,
                       const std::string& extension);

// A generic name that would take the output out of the destination folder or cut its path:
// one holding "/", ".." or a NUL character.
bool GenericNameLeavesFolder(const std::string& genericName);

// The first basket file (in basket order of the outputs) that an output path of the run would
// name: the same file (device and inode) when the output exists, else the same path once
// resolved. Nothing when every output is a new file or one outside the basket.
std::optional<std::string> OutputOverBasketFile(const std::vector<std::string>& basketPaths,
                                                const std::string& destination,
                                                const std::string& genericName,
                                                const std::string& extension);

} // namespace tl
