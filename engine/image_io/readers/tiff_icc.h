#pragma once
// TIFF files whose first directory holds an ICC profile: FreeImage's reader fetches the profile,
// then reads the EXIF directory, which frees it, and copies it afterwards (a read of freed
// memory, past the process's mappings for a large profile). The profile's entry is found here,
// without any library, and FreeImage is handed the file with the entry's tag renamed to a
// private one (ExifHidden's byte, jpeg_exif.h), which it passes over; the pixels do not depend
// on it.
#include <cstdint>
#include <vector>

namespace tl {

// The offsets of the byte 0x73 of the ICC profile's tag (34675, 0x8773) in the first
// directory's entries, whichever the byte order: read as 0xEF it makes the tag 0x87EF.
std::vector<uint64_t> IccProfileTagBytes(int fd, uint64_t fileSize);

} // namespace tl
