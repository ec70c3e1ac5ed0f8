#pragma once
// Qt's BMP reader behind a plain C interface: a module of its own that the decoder program loads
// when it first needs it, so a decoder that never meets a BMP FreeImage refuses never links Qt.
#include <cstddef>
#include <cstdint>

extern "C" {

// Storage for width x height x 4 bytes, or null to refuse.
typedef uint8_t* (*TlQtBmpTarget)(void* context, int32_t width, int32_t height);

struct TlQtBmpRead {
    int32_t width, height, bpp;
    int32_t endsEarly; // 1 when the file ends before its last rows, which are black
    char reason[256];  // why not, when the result is 0
};

// Reads the BMP file's bytes into the target: rows top-down, blue, green, red, 0. A picture of
// more than maxPixels pixels (by its header) is refused before it is decoded, and so is a
// run-length file (the engine reads those itself). 1 when read.
int tl_qt_read_bmp(const uint8_t* bytes, size_t size, int64_t maxPixels, TlQtBmpTarget target,
                   void* context, TlQtBmpRead* out);

typedef int (*TlQtReadBmp)(const uint8_t*, size_t, int64_t, TlQtBmpTarget, void*, TlQtBmpRead*);
}
