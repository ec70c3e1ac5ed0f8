#include "engine/image_io/readers/jpeg2000.h"

#include "platform/core/file_io.h"

#include <string>

namespace tl {

namespace {

uint32_t be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t be32(const uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}

// Where the codestream starts: at 0 for a bare one, else in the first contiguous codestream box
// ("jp2c") of a JP2 file, whose boxes are a 32-bit length (1: a 64-bit one follows; 0: to the
// file's end) and a type. Nothing when there is none.
bool codestreamStart(int fd, uint64_t fileSize, uint64_t& start) {
    uint8_t h[16];
    if (readAt(fd, h, 4, 0) == 4 && h[0] == 0xFF && h[1] == 0x4F) {
        start = 0;
        return true;
    }
    uint64_t at = 0;
    for (int boxes = 0; boxes < 4096 && at + 8 <= fileSize; ++boxes) {
        if (readAt(fd, h, 16, at) < 8) return false;
        uint64_t length = be32(h), header = 8;
        if (length == 1) {
            if (at + 16 > fileSize) return false;
            length = uint64_t(be32(h + 8)) << 32 | be32(h + 12);
            header = 16;
        } else if (length == 0) {
            length = fileSize - at;
        }
        if (be32(h + 4) == 0x6A703263) { // "jp2c"
            start = at + header;
            return true;
        }
        if (length < header || length > fileSize - at) return false;
        at += length;
    }
    return false;
}

} // namespace

DeclaredPicture Jpeg2000Bound(int fd, uint64_t fileSize) {
    DeclaredPicture b;
    uint64_t start = 0;
    // The start of codestream, then the size segment: its length, capabilities, the grid's
    // size and origin, the tiles', and the components, three bytes each.
    uint8_t s[42];
    if (!codestreamStart(fd, fileSize, start)) {
        b.refusal = LoadReason("The JPEG 2000 file holds no codestream");
        return b;
    }
    const size_t got = readAt(fd, s, sizeof s, start);
    if (got < 4 || s[0] != 0xFF || s[1] != 0x4F || s[2] != 0xFF || s[3] != 0x51) {
        b.refusal = LoadReason("The JPEG 2000 codestream does not start with its size");
        return b;
    }
    if (got < 42) return b; // cut inside it: OpenJPEG says so
    const uint64_t gridW = be32(s + 8), gridH = be32(s + 12), x0 = be32(s + 16), y0 = be32(s + 20);
    if (x0 >= gridW || y0 >= gridH) {
        b.refusal = LoadReason("The JPEG 2000 codestream declares a picture of no pixels");
        return b;
    }
    b.width = int64_t(gridW - x0);
    b.height = int64_t(gridH - y0);
    const uint32_t components = be16(s + 40);
    if (components != 1 && components != 3 && components != 4) {
        b.refusal = LoadReason("The JPEG 2000 picture has " + std::to_string(components) +
                               " components, which no reader here takes");
        return b;
    }
    uint8_t c[12];
    if (readAt(fd, c, 3 * components, start + 42) == 3 * components)
        for (uint32_t i = 0; i < components; ++i)
            if (c[3 * i + 1] != 1 || c[3 * i + 2] != 1)
                b.refusal = LoadReason("The JPEG 2000 picture has components sampled more "
                                       "coarsely than the picture, which no reader here takes");
    return b;
}

} // namespace tl
