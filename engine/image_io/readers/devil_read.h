#pragma once
// DevIL's side of the decode: it reads the file we opened (never another one by the name it is
// given), its declared size is checked before any pixel where we can read its header, and the
// picture it makes is brought to 8 bits a channel and handed on as a BMP made in memory, which
// FreeImage reads, so the depth reported is the one DevIL's BMP writer chose.
#include "engine/image_io/freeimage_handle.h"

#include <IL/il.h>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tl {

// Reads the file with DevIL's reader of `type`; IL_TYPE_UNKNOWN lets DevIL choose as it does for
// a path: by the path's extension, else by the file's content. Null, with the reason, when the
// file is refused, DevIL fails, or DevIL read a size other than the one its header was checked
// for. `damage` says what the checks found missing from a file DevIL read all the same. `ran`,
// where given, is set when DevIL read the file (not when its header ruled the file out).
FiBitmap ReadWithDevil(FILE* file, uint64_t fileSize, const std::string& path, ILenum type,
                       std::string& reason, std::string& damage, bool* ran = nullptr);

} // namespace tl
