// BMP, its header read as every reader here reads it (bmp_header.h). Run-length files, whatever
// their header, are read by our walk of their runs (bmp_rle.*); version 4 and 5 headers, which
// FreeImage refuses, and files of rows cut short, which it refuses after reading, by the second
// reader (Qt's, in the decoder); the rest by FreeImage, and by the second reader where FreeImage
// fails. Codings no reader here takes are refused.
#include "engine/image_io/readers/bmp_header.h"
#include "engine/image_io/readers/bmp_rle.h"
#include "engine/image_io/readers/bmp_runs.h"
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/freeimage_read.h"
#include "engine/image_io/readers/mapped_file.h"
#include "platform/core/file_io.h"

#include <algorithm>
#include <string>

namespace tl {

using namespace walk;

namespace {

// The most of a BMP file its second reader sees: the largest picture a load gives at four bytes
// a pixel, with room for headers, a palette and a gap before the pixels. A longer file's tail is
// nothing a picture within the cap needs.
constexpr uint64_t kMaxBmpBytes = uint64_t(4) * kMaxLoadPixels + (uint64_t(64) << 20);

BytesReader secondBmpReader = nullptr;

BmpHeader headerOf(int fd) {
    uint8_t bytes[kBmpHeaderBytes];
    BmpHeader h;
    ReadBmpHeader(bytes, readAt(fd, bytes, sizeof bytes, 0), h);
    return h;
}

// A BMP whose info header is of version 4 or 5 (108 or 124 bytes): FreeImage refuses every
// such file, which many tools write by default, so they go straight to the second reader and
// the decoder is not ended for a refusal that was certain.
bool freeImageRefuses(const BmpHeader& h) {
    return h.infoSize == 108 || h.infoSize == 124;
}

// A file of rows that ends before its last rows (the header checks count neither the palette
// nor a gap before the pixels): FreeImage refuses it after reading and ends the decoder, while
// the second reader reads it in one go, the missing rows black, with the note.
bool rowsCutShort(const BmpHeader& h, uint64_t fileSize) {
    return (h.compression == 0 || h.compression == kBmpBitFields) && h.width > 0 && h.bpp >= 1 &&
           h.bpp <= 32 &&
           BmpRowsHeld(h, fileSize, BmpPixelsStart(h)) <
               uint64_t(h.height < 0 ? -h.height : h.height);
}

// BMP codings no reader here takes: compressions 4 and 5 wrap a whole JPEG or PNG file, for
// printers; under an OS/2 2.x header, 3 is Huffman coding of 1-bit rows and 4 runs of 24-bit
// pixels, which FreeImage and Qt refuse too.
std::string unreadCoding(const BmpHeader& h) {
    if (IsOs2Bmp(h)) {
        if (h.compression == 3)
            return LoadReason(
                "The BMP is an OS/2 picture of Huffman coded rows, which is not read");
        if (h.compression == 4)
            return LoadReason("The BMP is an OS/2 picture of 24-bit runs, which is not read");
        return {};
    }
    if (h.compression == 4) return LoadReason("The BMP holds a JPEG picture, which is not read");
    if (h.compression == 5) return LoadReason("The BMP holds a PNG picture, which is not read");
    return {};
}

// A reader of bytes (Qt's, the second reader, or our walk of the runs) on the file as it lies.
template <class Read> DecodeResult readBytes(const Decode& d, const Read& read) {
    return ReadMapped(d.fd, std::min(d.size, kMaxBmpBytes), [&](const uint8_t* bytes, size_t size) {
        return FromDirect(read(bytes, size));
    });
}

DecodeResult readSecond(Decode& d) {
    return readBytes(d, [&](const uint8_t* bytes, size_t size) {
        return secondBmpReader(bytes, size, d.target);
    });
}

DecodeResult readRuns(Decode& d) {
    return readBytes(d, [&](const uint8_t* bytes, size_t size) {
        return ReadRunLengthBmp(bytes, size, d.target);
    });
}

// The runs as the check walks them: what they make is counted, and the walk ends once the data
// makes enough of the picture that the rest may be made up.
class RunCount {
public:
    RunCount(int64_t width, int64_t height, DataTally& tally)
        : place_(width, height), tally_(tally) {}
    int64_t x() const { return place_.x(); }
    int64_t y() const { return place_.y(); }
    bool full() const { return place_.full() || tally_.enough(); }
    bool whole() const { return place_.whole(); }
    void moveTo(int64_t x, int64_t y) { place_.moveTo(x, y); }
    void repeat(int64_t n, uint8_t) { tally_.add(uint64_t(place_.run(n))); }
    void literal(int64_t n, const uint8_t*, uint64_t held) {
        tally_.add(std::min(uint64_t(place_.run(n)), held));
    }

private:
    RunPlace place_;
    DataTally& tally_;
};

// The file's bytes as the check walks them: read a block at a time.
class WalkedBytes {
public:
    explicit WalkedBytes(const FileBytes& f) : walk_(f), size_(f.size()) {}
    bool bytes(uint64_t at, uint8_t* out, size_t n) { return walk_.bytes(at, out, n); }
    uint64_t size() const { return size_; }
    const uint8_t* at(uint64_t) const { return nullptr; }

private:
    Walker walk_;
    uint64_t size_;
};

// The pixels a run-length BMP's runs make: the skips (ends of lines and of the picture, deltas)
// make none, and neither does what the file ends before.
void judgeRuns(const FileBytes& f, const BmpHeader& h, Declared& d) {
    const bool rle4 = h.compression == kBmpRle4;
    std::string tooLarge;
    if (h.bpp != (rle4 ? 4u : 8u) || d.width <= 0 || d.height <= 0 ||
        TooLarge(d.width, d.height, tooLarge))
        return; // refused by the reader, or by the cap
    DataTally tally(uint64_t(d.width) * uint64_t(d.height));
    RunCount runs(d.width, d.height, tally);
    WalkedBytes in(f);
    const uint64_t start = std::min<uint64_t>(BmpPixelsStart(h), f.size());
    if (rle4)
        WalkBmpRuns<true>(in, start, runs);
    else
        WalkBmpRuns<false>(in, start, runs);
    tally.judge(d);
}

} // namespace

void SetSecondBmpReader(BytesReader reader) {
    secondBmpReader = reader;
}

// Uncompressed rows from the end of the header on; palettes and gaps are not counted, so the
// figure stays a lower bound whatever the pixel offset says. A run-length file's runs are walked:
// its data must make enough of its picture.
uint64_t BmpCheck(const FileBytes& f, Declared& d) {
    uint8_t bytes[kBmpHeaderBytes] = {};
    const size_t n = size_t(std::min<uint64_t>(sizeof bytes, f.size()));
    BmpHeader h;
    if (!f.read(0, bytes, n) || !ReadBmpHeader(bytes, n, h)) return h.needs;
    const uint64_t height = uint64_t(h.height < 0 ? -h.height : h.height);
    d = {h.width, int64_t(height), int32_t(h.bpp)};
    const uint64_t headerEnd = 14 + uint64_t(h.infoSize);
    if (IsRunLengthBmp(h)) judgeRuns(f, h, d);
    if (h.compression != 0 && h.compression != 3) return headerEnd; // coded
    if (h.width <= 0 || h.bpp == 0 || h.bpp > 64) return headerEnd;
    const uint64_t pitch = mul(ceilDiv(mul(uint64_t(h.width), h.bpp), 32), 4);
    return add(headerEnd, mul(pitch, height));
}

void BmpRoad(Decode& d, const Format& format) {
    const BmpHeader h = headerOf(d.fd);
    if (std::string why = unreadCoding(h); !why.empty()) return d.refuse(std::move(why));
    if (IsRunLengthBmp(h)) {
        if (d.bound(format.check)) d.readDirect(ReadBy::Own, readRuns);
        return;
    }
    if (secondBmpReader && (freeImageRefuses(h) || rowsCutShort(h, d.size))) {
        if (d.bound(format.check)) d.readDirect(ReadBy::Library, readSecond);
        return;
    }
    ByFreeImage(d, format);
}

Picture BmpFallback(Decode& d) {
    Picture p;
    if (secondBmpReader) p.result = readSecond(d);
    return p;
}

bool BmpRunsByContent(Decode& d) {
    if (!IsRunLengthBmp(headerOf(d.fd))) return false;
    d.format = FormatOfFreeImage(FIF_BMP);
    if (d.bound(BmpCheck)) d.readDirect(ReadBy::Own, readRuns);
    return true;
}

} // namespace tl
