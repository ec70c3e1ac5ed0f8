// DirectDraw surfaces, read by DevIL (every face and level walked as it reads them), or by
// FreeImage where its detection finds one.
#include "engine/image_io/readers/formats/formats.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tl {

using namespace walk;

// DirectDraw surfaces as FreeImage reads them: a 128-byte header, then the picture's pixels,
// uncompressed or in 4 x 4 blocks of DXT1 (8 bytes) or DXT3 and DXT5 (16).
uint64_t DdsCheck(const FileBytes& f, Declared& d) {
    uint8_t b[128];
    if (!f.read(0, b, sizeof b) || std::memcmp(b, "DDS ", 4) != 0) return 0;
    const uint64_t height = le32(b + 12), width = le32(b + 16);
    const bool pixels = !(le32(b + 80) & 0x4); // no four-character code: pixels of the bit count
    d = {int64_t(width), int64_t(height), pixels ? int32_t(le32(b + 88)) : 0};
    const uint64_t blocks = mul(ceilDiv(width, 4), ceilDiv(height, 4));
    if (pixels) return add(128, mul(mul(width, height), le32(b + 88) / 8));
    switch (le32(b + 84)) {
    case 0x31545844: // DXT1
        return add(128, mul(blocks, 8));
    case 0x33545844: // DXT3
    case 0x35545844: // DXT5
        return add(128, mul(blocks, 16));
    default:
        return 0; // the reader refuses it
    }
}

namespace {

// DirectDraw surface, walked as DevIL reads it. For each face (one, or the cube's faces) and
// each of its levels (the picture, then its mipmaps at half the size down to 1 x 1 x 1) DevIL
// takes a buffer, reads the file into it and decodes the pixels from it; it never compares what
// a pixel format needs with the buffer's size, so a short size has it decode whatever lies
// past the buffer. Every size below is worked out in 32 bits where DevIL works it out so.
namespace surface {

// Header fields, at their offsets in the file.
struct Header {
    uint32_t flags, height, width, linearSize, depth, mipmaps;
    uint32_t formatFlags, fourCC, bits, masks[4], caps1, caps2;
};
constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kLinearSize = 0x80000, kPitch = 0x8, kMipmapCount = 0x20000; // flags
constexpr uint32_t kFourCC = 0x4;                                               // formatFlags
constexpr uint32_t kComplex = 0x8;                                              // caps1
constexpr uint32_t kCubemap = 0x200, kFaces = 0xFC00, kVolume = 0x200000;       // caps2

// The pixel formats DevIL tells apart, and what each takes.
struct PixelFormat {
    uint32_t blockBytes; // bytes of a 4 x 4 block; 0 for formats stored pixel by pixel
    uint32_t pixelBytes; // bytes of a pixel the decoder reads (0: the header's bit count says)
    uint32_t devilBpp;   // DevIL's bytes a pixel, where it takes them from the format
    uint32_t shrink;     // DevIL's divisor of devilBpp for a block format's mipmaps
    // The decoder writes the level's floats itself (DevIL copies only RGBA of 32-bit floats).
    bool writesFloats = false;
    // The decoder writes a volume's last row of blocks whole, past the picture where its height
    // is not a multiple of 4.
    bool wholeLastBlocks = false;
};
constexpr PixelFormat kDxt1{8, 0, 4, 8}, kDxt2To5{16, 0, 4, 4}, kRxgb{16, 0, 3, 3};
constexpr PixelFormat kAti1{8, 0, 1, 2, false, true}, kAti2{16, 0, 3, 3, false, true};
constexpr PixelFormat kPixels{0, 0, 0, 1}; // colour or luminance, by the header's masks
constexpr PixelFormat kRgba16{0, 8, 8, 1};
constexpr PixelFormat kR16F{0, 2, 4, 1, true}, kG16R16F{0, 4, 4, 1, true},
    kRgba16F{0, 8, 8, 1, true};
constexpr PixelFormat kR32F{0, 4, 4, 1, true}, kG32R32F{0, 8, 8, 1, true}, kRgba32F{0, 16, 16, 1};

bool formatOf(const Header& h, PixelFormat& f) {
    if (!(h.formatFlags & kFourCC)) {
        f = kPixels;
        return true;
    }
    switch (h.fourCC) {
    case 0x31545844: // DXT1
        f = kDxt1;
        return true;
    case 0x32545844: // DXT2 to DXT5
    case 0x33545844:
    case 0x34545844:
    case 0x35545844:
        f = kDxt2To5;
        return true;
    case 0x31495441: // ATI1
        f = kAti1;
        return true;
    case 0x32495441: // ATI2
        f = kAti2;
        return true;
    case 0x42475852: // RXGB
        f = kRxgb;
        return true;
    case 36:
        f = kRgba16;
        return true;
    case 111:
        f = kR16F;
        return true;
    case 112:
        f = kG16R16F;
        return true;
    case 113:
        f = kRgba16F;
        return true;
    case 114:
        f = kR32F;
        return true;
    case 115:
        f = kG32R32F;
        return true;
    case 116:
        f = kRgba32F;
        return true;
    default:
        return false; // DevIL refuses it
    }
}

// Masks of 10-bit colour with 2-bit alpha: DevIL then makes its mipmaps with 16-bit channels,
// whatever the format.
bool tenBitMasks(const Header& h) {
    const uint32_t* m = h.masks;
    return m[3] == 0xC0000000u && m[1] == 0xFFC00u &&
           ((m[0] == 0x3FF00000u && m[2] == 0x3FFu) || (m[0] == 0x3FFu && m[2] == 0x3FF00000u));
}

// A picture's, or a level's, size.
struct Size {
    uint32_t w, h, d;
};

uint32_t pixelBytes(const PixelFormat& f, const Header& h) {
    return f.pixelBytes ? f.pixelBytes : h.bits >> 3;
}

// What the decoder reads from the buffer for a level. Pixel by pixel, DevIL loads four bytes
// at a time whatever the pixel's size, so it reads up to three bytes past the last pixel:
// DevIL's buffers are given room for that (devil_image.cpp).
uint64_t decoderReads(const PixelFormat& f, const Header& h, Size s) {
    if (f.blockBytes) return mul(mul(mul(ceilDiv(s.w, 4), ceilDiv(s.h, 4)), s.d), f.blockBytes);
    return mul(mul(mul(s.w, s.h), s.d), pixelBytes(f, h));
}

// The buffer's size when the header's own size is not used.
uint32_t blockSize(const PixelFormat& f, const Header& h, uint32_t depth) {
    if (f.blockBytes) return ((h.width + 3) >> 2) * ((h.height + 3) >> 2) * depth * f.blockBytes;
    return h.width * h.height * depth * pixelBytes(f, h);
}

// A volume's size, which DevIL works out anew for every volume, whatever the header says.
uint32_t volumeSize(const PixelFormat& f, const Header& h, uint32_t depth) {
    const uint32_t area = std::max(h.width, 1u) * std::max(h.height, 1u);
    const uint32_t level = f.blockBytes
                               ? ((h.width + 3) >> 2) * ((h.height + 3) >> 2) * f.blockBytes
                           : f.pixelBytes ? area * f.devilBpp
                                          : area * (h.bits >> 3);
    return level * depth;
}

// A mipmap's size, where DevIL works it out.
uint32_t mipmapSize(const PixelFormat& f, const Header& h, Size s) {
    const uint32_t volume = s.w * s.h * s.d;
    if (f.pixelBytes) return volume * f.devilBpp;
    if (!f.blockBytes) return volume * (h.bits >> 3);
    return ((s.w + 3) & ~3u) * ((s.h + 3) & ~3u) * s.d * f.devilBpp / f.shrink;
}

// The bytes one face takes from the file; kNeverEnough where a level's buffer is smaller than
// what is read into it or decoded from it.
uint64_t faceBytes(const PixelFormat& f, const Header& h, Size s, uint32_t flags,
                   uint32_t linearSize, uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        if (level > 0) {
            s = {std::max(s.w / 2, 1u), std::max(s.h / 2, 1u), std::max(s.d / 2, 1u)};
            if (flags & kLinearSize) linearSize = mipmapSize(f, h, s);
        }
        uint64_t reads = linearSize;
        uint32_t buffer = linearSize;
        if (!(flags & kLinearSize)) { // rows of the width times the bit count, read one by one
            const uint32_t row = (s.w * h.bits) >> 3;
            reads = mul(uint64_t(s.h) * s.d, row);
            buffer = s.h * s.d * row;
        }
        if (reads > buffer || decoderReads(f, h, s) > buffer) return kNeverEnough;
        if (f.wholeLastBlocks && s.d > 1 && s.h % 4 != 0) return kNeverEnough;
        total = add(total, reads);
    }
    return total;
}

} // namespace surface

} // namespace

uint64_t DdsDevilCheck(const FileBytes& f, Declared& d) {
    using namespace surface;
    uint8_t b[kHeaderBytes];
    if (!f.read(0, b, 4) || std::memcmp(b, "DDS ", 4) != 0) return 0; // the reader refuses it
    if (!f.read(0, b, sizeof b)) return kHeaderBytes;
    Header h{};
    h.flags = le32(b + 8);
    h.height = le32(b + 12);
    h.width = le32(b + 16);
    h.linearSize = le32(b + 20);
    h.depth = std::max(le32(b + 24), 1u);
    h.mipmaps = le32(b + 28);
    h.formatFlags = le32(b + 80);
    h.fourCC = le32(b + 84);
    h.bits = le32(b + 88);
    for (int i = 0; i < 4; ++i) h.masks[i] = le32(b + 92 + 4 * i);
    h.caps1 = le32(b + 108);
    h.caps2 = le32(b + 112);
    PixelFormat format{};
    if (h.width == 0 || h.height == 0 || !formatOf(h, format)) return 0; // the reader refuses it
    uint32_t flags = h.flags, linearSize = h.linearSize;
    if (!(flags & (kLinearSize | kPitch)) || linearSize == 0) {
        flags |= kLinearSize;
        linearSize = blockSize(format, h, h.depth);
    }
    const bool cube = (h.caps1 & kComplex) && (h.caps2 & kCubemap);
    uint32_t depth = h.depth;
    if (!cube && depth > 1) {
        if (!(h.caps2 & kVolume)) depth = 1; // a depth without the volume flag is ignored
        flags |= kLinearSize;
        linearSize = volumeSize(format, h, depth);
    }
    d = {h.width, int64_t(mul(h.height, depth)), h.formatFlags & kFourCC ? 0 : int32_t(h.bits)};
    // Pixels of fewer than 8 bits take no bytes as DevIL reads them: it would walk every pixel
    // the header declares, however many, over no data.
    if (!format.blockBytes && pixelBytes(format, h) == 0) return kNeverEnough;
    const uint32_t levels = (flags & kMipmapCount) && h.mipmaps > 1 ? h.mipmaps : 1;
    // DevIL walks every level it is told of, in time that grows as their square: a chain longer
    // than halving the picture down to one pixel is not a picture's.
    const uint32_t largest = std::max({h.width, h.height, depth});
    if (levels > uint32_t(std::bit_width(largest))) return kNeverEnough;
    const uint32_t faces = cube ? uint32_t(std::popcount(h.caps2 & kFaces)) : 1;
    // DevIL reads a cube's first face into the picture and each later one into a new image,
    // which it then finds by the face's number along the chain of those read so far: past a
    // missing face it finds none, and decodes into the image it has just freed.
    const uint32_t later = cube ? (h.caps2 & kFaces) >> 11 : 0;
    if ((later & (later + 1)) != 0) return kNeverEnough;
    // Under those masks DevIL makes float mipmaps with 16-bit channels, which hold half of what
    // their decoder writes.
    if (format.writesFloats && tenBitMasks(h) && levels > 1) return kNeverEnough;
    const uint64_t face =
        faceBytes(format, h, {h.width, h.height, depth}, flags, linearSize, levels);
    return add(kHeaderBytes, mul(face, faces));
}

} // namespace tl
