#pragma once
// libtiff reading a descriptor we opened, with pread at a position of our own, its errors kept
// (the first) for the file at hand and its warnings dropped. Shared by the readers that drive
// libtiff; the reading of tiff_read.cpp is the same and belongs here too.
#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tl {

struct TiffSource {
    TiffSource(int descriptor, uint64_t bytes) : fd(descriptor), size(bytes) {}
    int fd;
    uint64_t size;
    uint64_t at = 0;
    std::string firstError; // "module: text", as libtiff words it
};

struct TiffCloser {
    void operator()(TIFF* t) const {
        if (t) TIFFClose(t);
    }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens the source for reading under `name` (the module of some of libtiff's messages); the
// file is read, never mapped. One buffer may take the largest picture a load gives, and no more.
TiffHandle OpenTiffSource(TiffSource& source, const char* name);

} // namespace tl
