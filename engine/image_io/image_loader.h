#pragma once
// Reads an image file, chosen by its extension, into an owned 32-bit bitmap.
#include "platform/core/bitmap.h"

#include <cstdint>
#include <string>

namespace tl {

// Size and depth of the last picture loaded; written only when a load succeeds (the workbench
// also writes the first two for the formats it opens itself).
inline int32_t LoadedWidth = 0;
inline int32_t LoadedHeight = 0;
inline int32_t LoadedBpp = 0; // bits per pixel of the FreeImage bitmap the picture was read into

// Loads the file; an empty bitmap when it was not read or the extension is not one the loader
// handles. The reason, where one was noticed, is in FreeImageLastError.
Bitmap32 LoadImageFile(const std::string& path, const std::string& extension);

// Where the libraries decode: in a child process (the default, so a library crashing on a
// malformed file fails the load instead of ending the program) or in this process.
void SetLoaderIsolation(bool isolated);
// How long a child may decode before it is stopped and the load fails (30 s by default).
void SetLoaderTimeout(int32_t milliseconds);

} // namespace tl
