// JPEG XR (HD Photo): a TIFF-like container, "II" 0xBC, of one directory whose entries say where
// the coded picture (and a plane of alpha) lie, read by jxrlib (jxr_read.*) from the file as it
// lies. FreeImage's reader of it fails on the files jxrlib's own encoder writes.
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/jxr_read.h"
#include "engine/image_io/readers/mapped_file.h"

#include <algorithm>
#include <cstring>

namespace tl {

using namespace walk;

namespace {

// The directory's entries that matter: the picture's turn, its size, and the places and lengths
// of its coded data and of its alpha plane.
constexpr uint32_t kTransformation = 0xBC02, kWidth = 0xBC80, kHeight = 0xBC81,
                   kImageOffset = 0xBCC0, kImageBytes = 0xBCC1, kAlphaOffset = 0xBCC2,
                   kAlphaBytes = 0xBCC3;

// An entry's value where it fits in the entry: a byte, a short or a long.
bool entryValue(const uint8_t* e, uint64_t& value) {
    const uint32_t type = le16(e + 2), count = le32(e + 4);
    if (count != 1) return false;
    if (type == 1)
        value = e[8];
    else if (type == 3)
        value = le16(e + 8);
    else if (type == 4)
        value = le32(e + 8);
    else
        return false;
    return true;
}

} // namespace

// The directory's size entries, which must be those of the coded picture's own header (its
// signature, four bytes of flags, then the width and height less one, in 16 bits where the
// header is short, else in 32); the coded data and the alpha plane must lie in the file. The
// picture is declared at the deepest pixel JPEG XR holds, 128 bits: jxrlib decodes the whole
// picture at its own depth before it is converted. Its coding is not bounded here.
uint64_t JpegXrCheck(const FileBytes& f, Declared& d) {
    uint8_t h[16];
    if (!f.read(0, h, 8) || h[0] != 'I' || h[1] != 'I' || h[2] != 0xBC) return 0;
    const uint64_t directory = le32(h + 4);
    if (!f.read(directory, h, 2)) return add(directory, 2);
    const uint64_t entries = le16(h);
    uint64_t width = 0, height = 0, image = 0, imageBytes = 0, alpha = 0, alphaBytes = 0;
    for (uint64_t i = 0; i < entries; ++i) {
        uint8_t e[12];
        if (!f.read(directory + 2 + 12 * i, e, 12)) return add(directory + 2, mul(entries, 12));
        // jxrlib asserts that the turn is one of its eight, reading the entry's whole value.
        if (le16(e) == kTransformation && le32(e + 8) >= 8) return kNeverEnough;
        uint64_t value = 0;
        if (!entryValue(e, value)) continue;
        switch (le16(e)) {
        case kWidth:
            width = value;
            break;
        case kHeight:
            height = value;
            break;
        case kImageOffset:
            image = value;
            break;
        case kImageBytes:
            imageBytes = value;
            break;
        case kAlphaOffset:
            alpha = value;
            break;
        case kAlphaBytes:
            alphaBytes = value;
            break;
        default:
            break;
        }
    }
    if (width == 0 || height == 0 || imageBytes == 0) return kNeverEnough;
    d = {int64_t(width), int64_t(height), 128};
    d.bounded = false;
    const uint64_t needs =
        std::max(add(image, imageBytes), alphaBytes ? add(alpha, alphaBytes) : 0);
    uint8_t c[20];
    if (!f.read(image, c, 20)) return std::max(needs, add(image, 20));
    if (std::memcmp(c, "WMPHOTO", 8) != 0) return kNeverEnough;
    const bool shortHeader = (c[10] & 0x80) != 0;
    const uint64_t codedW = (shortHeader ? be16(c + 12) : be32(c + 12)) + uint64_t(1);
    const uint64_t codedH = (shortHeader ? be16(c + 14) : be32(c + 16)) + uint64_t(1);
    if (codedW != width || codedH != height) return kNeverEnough;
    return needs;
}

void JpegXrRoad(Decode& d, const Format& format) {
    MappedRoad<ReadJpegXr>(d, format);
}

} // namespace tl
