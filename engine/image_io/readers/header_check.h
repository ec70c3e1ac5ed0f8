#pragma once
// What every format's header check shares. A check reads the file with pread only, and without
// any library (but TIFF's, libtiff's reading of the directory), so a hostile header costs nothing
// but reads bounded by the file; it says how many bytes a file of the format needs before its
// reader is trusted with it, and what picture its header declares. Several readers return a picture
// made of bytes they never read when a file is cut short (a 0-byte Koala file gives uninitialised
// memory, a 0-byte Photo CD file an invented picture, a cut BMP rows of black), so a file shorter
// than its header, or shorter than the pixel data its header declares, is refused before it is
// decoded; and a file whose data could not make the picture its header declares is refused before a
// reader spends on it what that picture costs.
#include "engine/image_io/readers/file_reader.h"
#include "engine/image_io/readers/reader_contract.h"
#include "platform/core/numeric.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tl {

// The picture's size (and depth, where the header says it) as a header declares it, and what a
// walk of its data found wanting.
struct Declared {
    Declared() = default;
    Declared(int64_t w, int64_t h, int32_t bits = 0) : width(w), height(h), bpp(bits) {}
    int64_t width = 0, height = 0; // 0 where the check does not read them
    int32_t bpp = 0;               // bits a pixel; 0 where the check does not read them
    // False where the check leaves the file to its reader, having no bound for what its data can
    // make (some kinds of a format it does not walk).
    bool bounded = true;
    // Where a walk of the pixel data finds the file ends before the picture does (the reader fills
    // the rest without a word): what to say of it. Empty for a whole file.
    std::string damage;
    // Where the check finds that no reader may be given the file (its data makes too little of
    // its picture, or would have the reader go over the picture too many times): the reason the
    // load fails with (LoadReason). Empty otherwise.
    std::string refusal;
    // Bytes its readers are to be handed otherwise than the file holds them (sorted, apart): parts
    // no picture uses, renamed so that no reader spends on them.
    std::vector<BytePatch> patches;
};

// What a check says of one file: the least size, in bytes, of a file of the format whose reader
// is to see every byte of the pixels it returns (exact where the header fixes the pixel data's
// size, a lower bound where the data is coded; 0 when the format's own reader checks for itself;
// kNeverEnough when no size would do: a part the pixels need is missing), and what it declares.
struct FormatNeeds : Declared {
    uint64_t bytes = 0;
};
constexpr uint64_t kNeverEnough = UINT64_MAX;

namespace walk {

// Sums and products saturate: a header claiming more than can exist needs more than any file has.
constexpr auto add = saturatingAdd;
constexpr auto mul = saturatingMul;
inline uint64_t ceilDiv(uint64_t a, uint64_t b) {
    return a / b + (a % b != 0);
}

inline uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}
inline uint32_t be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | uint32_t(p[1]);
}
inline uint32_t be32(const uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}

// The file as a check reads it: its descriptor and the size it had when it was opened.
class FileBytes {
public:
    FileBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    // True when all `n` bytes at `offset` were read.
    bool read(uint64_t offset, void* out, size_t n) const;

private:
    int fd_;
    uint64_t size_;
};

// The file's bytes one at a time, read a block at a time: for walking a format's segments, runs
// and packets.
class Walker {
public:
    explicit Walker(const FileBytes& f) : f_(f) {}
    // False past the end of the file.
    bool byte(uint64_t at, uint8_t& out) {
        if ((at < start_ || at >= start_ + held_) && !fill(at)) return false;
        out = buffer_[at - start_];
        return true;
    }
    // `n` bytes from `at`; false past the end of the file.
    bool bytes(uint64_t at, uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!byte(at + i, out[i])) return false;
        return true;
    }
    // A big-endian number of `bytes` (1 to 4) bytes.
    bool number(uint64_t at, uint32_t bytes, uint32_t& out) {
        uint8_t b = 0;
        out = 0;
        for (uint32_t i = 0; i < bytes; ++i) {
            if (!byte(at + i, b)) return false;
            out = out << 8 | b;
        }
        return true;
    }
    // The position of the next byte of `value` from `at` on; the file's size where there is none.
    uint64_t find(uint64_t at, uint8_t value);

private:
    // Reads the block from `at`; false where the file holds nothing there.
    bool fill(uint64_t at);
    const FileBytes& f_;
    uint8_t buffer_[4096];
    uint64_t start_ = 0, held_ = 0;
};

// Compressed data and what it can expand to. A file whose compressed data holds fewer bytes than
// its picture needs at its codec's largest expansion cannot make that picture: its reader would
// make the rest up, at the whole picture's cost in time and memory. The bytes such a file needs:
// its other bytes, and at least `raw` / `ratio` bytes of data where it holds `held`.
inline uint64_t withData(uint64_t fileSize, uint64_t held, uint64_t raw, uint64_t ratio) {
    return add(fileSize - (held < fileSize ? held : fileSize), ceilDiv(raw, ratio));
}

// The byte ranges a file's directory points its readers at (strips, tiles, rows, chunks): each
// byte counts once, however many entries point at it, so a directory that points every entry at
// the same few bytes holds no more data than those bytes.
class ByteRanges {
public:
    // The range of `length` bytes at `offset`, as far as it lies within a file of `fileSize`.
    void add(uint64_t offset, uint64_t length, uint64_t fileSize);
    // The bytes of the file the ranges cover.
    uint64_t held();

private:
    void merge(); // sorted, and those that touch or overlap made one
    std::vector<std::pair<uint64_t, uint64_t>> ranges_; // [start, end)
    size_t merged_ = 0;                                 // how many were left at the last merge
};

// What a walk of a picture's runs or packets found its data to make. Where runs skip pixels (a
// BMP's ends of lines and of the picture, and its deltas) or the file ends before the picture
// does, the reader makes the rest up (black), at the whole picture's cost: skips count as no
// data. A file may leave no more to be made up than its data makes, or than a small picture
// holds, so what it costs stays bounded by what it holds.
class DataTally {
public:
    explicit DataTally(uint64_t pixels) : pixels_(pixels) {}
    void add(uint64_t made) { made_ = saturatingAdd(made_, made); }
    // The data makes enough of the picture that the rest may be made up; stays so as it grows.
    bool enough() const;
    // The refusal in `d` where the data makes too little.
    void judge(Declared& d) const;

private:
    uint64_t pixels_, made_ = 0;
};
// The pixels a picture may have made up whatever its data makes: a megapixel.
constexpr uint64_t kMadeUpPixels = uint64_t(1) << 20;

// Deflate writes the most for the least with a match of the longest length, 258 bytes, coded in
// two bits (a length code and a distance code of one bit each, neither with extra bits): at
// most 1032 bytes a byte, and a zlib stream is its deflate data and more.
constexpr uint64_t kDeflateRatio = 1032;

} // namespace walk

// A format's header check: the bytes a file of the format needs (see FormatNeeds), with what its
// header declares filled in.
using HeaderCheck = uint64_t (*)(const walk::FileBytes& file, Declared& declared);

// Runs the check on the file.
FormatNeeds CheckHeader(HeaderCheck check, int fd, uint64_t fileSize);

// True, with the reason, for a picture over the cap.
bool TooLarge(int64_t width, int64_t height, std::string& reason);
// True, with the reason, when what a header says rules the file out: a picture over the cap, a
// walk's refusal, or a file shorter than its format needs.
bool RefusedByHeader(const FormatNeeds& needs, uint64_t fileSize, std::string& reason);

} // namespace tl
