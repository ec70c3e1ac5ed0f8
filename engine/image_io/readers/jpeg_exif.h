#pragma once
// EXIF blocks of a JPEG file that FreeImage's reader of them would read past. Its parser takes a
// block's directories at their word, and a block cut short (its first directory, or the count of
// its second, not inside it) has it read whatever memory follows, far enough to crash. Such
// blocks are found here, without any library, and FreeImage is handed the file with them renamed
// to a segment it reads no further; the pixels do not depend on them.
#include "engine/image_io/readers/file_reader.h"

#include <FreeImage.h>
#include <cstdint>
#include <vector>

namespace tl {

constexpr const char* kDamagedExif = "The file's EXIF block is damaged; it was left unread";

// The offsets of the marker bytes (the E1 of FF E1) of the file's damaged EXIF blocks: those
// before its first scan and, where libjpeg reads on through every scan before the picture's rows
// are asked for (progressive files, scans of some of the colours), those after it too.
std::vector<uint64_t> DamagedExifMarkers(int fd, uint64_t fileSize);

// The file as FreeImage reads it through a FreeImageIO, with the given marker bytes read as
// APP15's, a segment FreeImage keeps but never parses.
class ExifHidden {
public:
    ExifHidden(FileReader& file, std::vector<uint64_t> markers)
        : file_(file), markers_(std::move(markers)) {}
    FreeImageIO io() const;
    fi_handle handle() { return this; }

private:
    static unsigned DLL_CALLCONV read(void* buffer, unsigned size, unsigned count, fi_handle h);
    static int DLL_CALLCONV seek(fi_handle h, long offset, int origin);
    static long DLL_CALLCONV tell(fi_handle h);
    FileReader& file_;
    std::vector<uint64_t> markers_;
};

} // namespace tl
