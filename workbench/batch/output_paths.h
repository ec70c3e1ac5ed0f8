#pragma once
// Where a batch run writes: the destination folder as the run keeps it, each picture's output
// name (generic name, basket position, extension) and the checks that keep the run from writing
// outside the folder or over a picture it reads.
#include "platform/core/file_io.h"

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
// one holding "/" or a NUL character. Dots are a file name's own ("..1.png" stays in the
// folder).
bool GenericNameLeavesFolder(const std::string& genericName);

// An output of the run that a basket file would be lost to or read from.
struct OutputOverBasket {
    std::string basketFile; // the basket path, as the basket holds it
    bool existing = false;  // the output is there and would be replaced; else it would be made
};

// The first basket file (in basket order of the outputs) that an output of the run would harm.
// An output replaces the entry of its name in the destination folder, held open as the run
// writes into it (a link there is replaced, not followed), so it harms a basket file whose path
// leads through that entry: by its name, or by a link on the way. Entries are told apart by
// their folder's identity, not its path. An output that is there is harmed only with
// overwriting on (else it is skipped); then a file the basket holds under another name (a hard
// link) counts too. An output not there yet would be made where a basket path leads, whatever
// the overwrite rule.
std::optional<OutputOverBasket> OutputOverBasketFile(const std::vector<std::string>& basketPaths,
                                                     const Folder& destination,
                                                     const std::string& genericName,
                                                     const std::string& extension, bool overwrite);

} // namespace tl
