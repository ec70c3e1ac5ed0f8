#pragma once
// The decode of a file named by its path, for the callers that have one (the loader's road in
// this process, tests, fuzz harnesses): the path is opened as a regular file only, and its
// descriptor handed to the decode (readers/image_decode.h), which opens nothing by a name.
#include "engine/image_io/readers/image_decode.h"

#include <string>

namespace tl {

// Why the file cannot be loaded before any reader sees it: an extension no reader takes,
// nothing at the path, or something there that is not a regular file. Empty when it can be
// tried.
std::string LoadRefusal(const std::string& path, const std::string& extension);

// Opens the path for reading as a regular file only, without blocking (a FIFO with no writer
// cannot hold us) and without becoming its terminal: the descriptor, or -1 with the reason.
int OpenRegularFile(const std::string& path, std::string& reason);

// Opens the path as OpenRegularFile does and decodes it with DecodeImageFile.
DecodeResult DecodeImagePath(const std::string& path, const std::string& extension,
                             const PixelTarget& target, const ReadGate& gate = nullptr);

} // namespace tl
