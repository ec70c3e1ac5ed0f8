// JPEG 2000, read by FreeImage through OpenJPEG: a JP2 file (boxes around a codestream, "jp2") or
// a bare codestream ("j2k", "j2c"), FreeImage's two formats. Its header's bound is the
// codestream's size segment.
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/freeimage_read.h"

#include <string>

namespace tl {

using namespace walk;

namespace {

// Where the codestream starts: at 0 for a bare one, else in the first contiguous codestream box
// ("jp2c") of a JP2 file, whose boxes are a 32-bit length (1: a 64-bit one follows; 0: to the
// file's end) and a type; and where it ends, as its box says. False where there is none.
bool codestreamStart(const FileBytes& f, uint64_t& start, uint64_t& end) {
    uint8_t h[16];
    end = f.size();
    if (f.read(0, h, 2) && h[0] == 0xFF && h[1] == 0x4F) {
        start = 0;
        return true;
    }
    uint64_t at = 0;
    for (int boxes = 0; boxes < 4096 && at < f.size() && f.size() - at >= 8; ++boxes) {
        if (!f.read(at, h, 8)) return false;
        uint64_t length = be32(h), header = 8;
        if (length == 1) {
            if (!f.read(at + 8, h + 8, 8)) return false;
            length = uint64_t(be32(h + 8)) << 32 | be32(h + 12);
            header = 16;
        } else if (length == 0) {
            length = f.size() - at;
        }
        if (be32(h + 4) == 0x6A703263) { // "jp2c"
            start = at + header;
            end = add(at, length);
            return true;
        }
        if (length < header || length > f.size() - at) return false;
        at += length;
    }
    return false;
}

// The start of codestream and the size segment: its marker and length, the capabilities, the
// reference grid's size and the picture's origin on it, the tiles', and the component count,
// then three bytes a component (depth, sampling across, sampling down).
struct SizeSegment {
    bool found = false;
    uint64_t start = 0, end = 0, width = 0, height = 0;
    uint32_t components = 0;
    bool coarse = false; // a component sampled more coarsely than the picture
};

SizeSegment sizeSegment(const FileBytes& f) {
    SizeSegment s;
    uint8_t h[42];
    if (!codestreamStart(f, s.start, s.end) || !f.read(s.start, h, sizeof h) || be16(h) != 0xFF4F ||
        be16(h + 2) != 0xFF51)
        return s;
    const uint64_t gridW = be32(h + 8), gridH = be32(h + 12), x0 = be32(h + 16), y0 = be32(h + 20);
    s.found = true;
    s.width = gridW > x0 ? gridW - x0 : 0;
    s.height = gridH > y0 ? gridH - y0 : 0;
    s.components = be16(h + 40);
    uint8_t c[3];
    for (uint32_t i = 0; i < s.components && i < 16384; ++i) {
        if (!f.read(s.start + 42 + 3 * uint64_t(i), c, 3)) break;
        s.coarse = s.coarse || c[1] != 1 || c[2] != 1;
    }
    return s;
}

// Whether the file ends before the codestream does: the main header's markers, each with its
// length, lead to the first tile-part; each tile-part (SOT: its length, 0 for one that runs to
// the end) leads to the next, and the last to the end of codestream. OpenJPEG decodes a cut
// codestream as far as it goes, the rest of the picture made of what it lacks, and says nothing.
bool endsEarly(const FileBytes& f, uint64_t start, uint64_t end) {
    if (end > f.size()) return true;
    Walker walk(f);
    uint32_t marker = 0, length = 0;
    uint64_t at = start + 2; // past SOC
    while (true) {           // the main header, to the first SOT
        if (!walk.number(at, 2, marker) || !walk.number(at + 2, 2, length)) return true;
        if (marker == 0xFF90) break;
        if ((marker >> 8) != 0xFF || length < 2) return false; // OpenJPEG judges the damage
        at += 2 + uint64_t(length);
    }
    for (int parts = 0; parts < (1 << 20); ++parts) {
        uint32_t psot = 0;
        if (!walk.number(at, 2, marker)) return true;
        if (marker == 0xFFD9) return false; // the end of codestream
        if (marker != 0xFF90) return false;
        if (!walk.number(at + 6, 4, psot)) return true;
        if (psot == 0) { // the last tile-part: its data runs to the end of codestream
            uint8_t tail[2];
            return end < at + 2 || !f.read(end - 2, tail, 2) || be16(tail) != 0xFFD9;
        }
        if (add(at, psot) > end) return true;
        at += psot;
    }
    return false;
}

} // namespace

// The picture the size segment declares (the reference grid less its origin), at the depth
// OpenJPEG decodes it into: 32 bits a sample. JPEG 2000 data can make a large picture from few
// bytes, so the picture is not bounded by it; the segment itself must be in the file, and one
// that ends before its last tile-part is read with the note.
uint64_t Jpeg2000Check(const FileBytes& f, Declared& d) {
    const SizeSegment s = sizeSegment(f);
    if (!s.found) return 0; // the road refuses it by name
    d = {int64_t(s.width), int64_t(s.height), int32_t(32 * std::min<uint32_t>(s.components, 4))};
    d.bounded = false;
    if (endsEarly(f, s.start, s.end)) d.damage = kEndsEarly;
    return add(s.start + 42, 3 * uint64_t(s.components));
}

// Refused by name before FreeImage reads: no codestream where the format puts it, a picture of
// no pixels, and pictures of components FreeImage does not turn into colour (other than one,
// three or four, or sampled more coarsely than the picture), whose every sample OpenJPEG would
// decode for nothing.
void Jpeg2000Road(Decode& d, const Format& format) {
    const SizeSegment s = sizeSegment(FileBytes(d.fd, d.size));
    if (!s.found)
        return d.refuse(LoadReason("The JPEG 2000 file holds no codestream with its size"));
    if (s.width == 0 || s.height == 0)
        return d.refuse(LoadReason("The JPEG 2000 codestream declares a picture of no pixels"));
    if (s.components != 1 && s.components != 3 && s.components != 4)
        return d.refuse(LoadReason("The JPEG 2000 picture has " + std::to_string(s.components) +
                                   " components, which no reader here takes"));
    if (s.coarse)
        return d.refuse(LoadReason("The JPEG 2000 picture has components sampled more coarsely "
                                   "than the picture, which no reader here takes"));
    ByFreeImage(d, format);
}

} // namespace tl
