#pragma once
// FreeImage's side of the decode: the file handed over through its reader, the bound of a format
// FreeImage reads (the format's check, its own steps, and the picture's size as FreeImage reads
// it from the header alone where it can), the reading, and the words of its failure.
#include "engine/image_io/readers/file_decode.h"

#include <FreeImage.h>
#include <string>

namespace tl {

// The road of a file named as a format FreeImage reads.
void ByFreeImage(Decode& d, const Format& format);
// The road of a name FreeImage reads whatever it holds: the format FreeImage detects in it, by
// that format's own road where it has one.
void ByFreeImageDetection(Decode& d, const Format& format);

// Bounds the file as FreeImage's format `type` (of the row `format`; null for a format only
// FreeImage knows) and chooses FreeImage to read it with `flags`, unless a step of the format's
// settles it otherwise.
void PlanFreeImage(Decode& d, const Format* format, FREE_IMAGE_FORMAT type, int flags);
// FreeImage's reading of the file, as planned.
Picture ReadWithFreeImage(Decode& d);

// The I/O procs through which FreeImage reads a file's FileReader (its handle).
FreeImageIO ReaderIo();
// The reason of a load FreeImage failed: its last message, or that the file could not be read.
std::string FreeImageFailure();

} // namespace tl
