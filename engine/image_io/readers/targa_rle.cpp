#include "engine/image_io/readers/targa_rle.h"

#include "platform/core/file_io.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tl {

namespace {

constexpr size_t kHeaderBytes = 18;

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t bgr0(uint32_t blue, uint32_t green, uint32_t red) {
    return blue | green << 8 | red << 16;
}

// Five bits to eight, as FreeImage widens them (truncated, not rounded).
constexpr std::array<uint8_t, 32> kFiveBits = [] {
    std::array<uint8_t, 32> t{};
    for (uint32_t i = 0; i < 32; ++i) t[i] = uint8_t(i * 0xFF / 0x1F);
    return t;
}();

// A 16-bit pixel (or colour map entry), little-endian: the top bit unused, then five bits each
// of red, green and blue.
uint32_t fromFiveBits(const uint8_t* p) {
    const uint32_t v = le16(p);
    return bgr0(kFiveBits[v & 0x1F], kFiveBits[(v >> 5) & 0x1F], kFiveBits[(v >> 10) & 0x1F]);
}

// How a pixel of the file becomes blue, green, red and a zero byte.
struct Indexed { // 8 bits into the palette (a grey ramp where the file has no map)
    static constexpr size_t kBytes = 1;
    const uint32_t* palette;
    uint32_t operator()(const uint8_t* p) const { return palette[*p]; }
};
struct FiveBits {
    static constexpr size_t kBytes = 2;
    uint32_t operator()(const uint8_t* p) const { return fromFiveBits(p); }
};
struct Bgr {
    static constexpr size_t kBytes = 3;
    uint32_t operator()(const uint8_t* p) const { return bgr0(p[0], p[1], p[2]); }
};
struct Bgra { // alpha dropped, as the loader drops it everywhere
    static constexpr size_t kBytes = 4;
    uint32_t operator()(const uint8_t* p) const { return bgr0(p[0], p[1], p[2]); }
};
struct GreyAlpha { // grey, then alpha
    static constexpr size_t kBytes = 2;
    uint32_t operator()(const uint8_t* p) const { return uint32_t(p[0]) * 0x010101u; }
};

// The file's bytes from the packets on, a block at a time, so that a packet (at most 1 + 128 x 4
// bytes) always lies whole in the buffer unless the file ends inside it.
class Input {
public:
    Input(int fd, uint64_t from, uint64_t end) : fd_(fd), next_(from), end_(end) {}
    // Makes up to n bytes (n <= the largest packet) available at data(); gives how many are.
    size_t ensure(size_t n) {
        if (held_ - at_ < n && next_ < end_) {
            std::memmove(buffer_.data(), buffer_.data() + at_, held_ - at_);
            held_ -= at_;
            at_ = 0;
            const size_t want = size_t(std::min<uint64_t>(buffer_.size() - held_, end_ - next_));
            const size_t got = readAt(fd_, buffer_.data() + held_, want, next_);
            held_ += got;
            next_ = got == want ? next_ + got : end_; // a short read ends the file here
        }
        return std::min(n, held_ - at_);
    }
    const uint8_t* data() const { return buffer_.data() + at_; }
    void skip(size_t n) { at_ += n; }

private:
    int fd_;
    uint64_t next_, end_;
    std::array<uint8_t, 64 * 1024> buffer_;
    size_t at_ = 0, held_ = 0;
};

// Where the pixels go: the file's rows in the order it stores them, each left to right (a
// right-to-left file's rows are turned round once it is read).
class Rows {
public:
    Rows(uint8_t* out, int32_t width, int32_t height, bool topFirst)
        : out_(out), width_(size_t(width)), height_(size_t(height)), topFirst_(topFirst) {
        startRow();
    }
    bool full() const { return row_ == height_; }
    // Writes up to n pixels of one value; gives how many the picture had room for.
    size_t fill(uint32_t value, size_t n) {
        size_t done = 0;
        while (done < n && !full()) {
            const size_t k = std::min(n - done, width_ - x_);
            for (size_t i = 0; i < k; ++i) std::memcpy(dst_ + 4 * (x_ + i), &value, 4);
            done += k;
            advance(k);
        }
        return done;
    }
    // Writes up to n pixels of `bytes` bytes each, converted one by one.
    template <class Pixel> size_t copy(const Pixel& pixel, const uint8_t* src, size_t n) {
        size_t done = 0;
        while (done < n && !full()) {
            const size_t k = std::min(n - done, width_ - x_);
            for (size_t i = 0; i < k; ++i) {
                const uint32_t v = pixel(src + Pixel::kBytes * (done + i));
                std::memcpy(dst_ + 4 * (x_ + i), &v, 4);
            }
            done += k;
            advance(k);
        }
        return done;
    }
    // What the file did not reach is black: the storage still holds an earlier picture.
    void clearRest() {
        while (!full()) {
            std::memset(dst_ + 4 * x_, 0, 4 * (width_ - x_));
            advance(width_ - x_);
        }
    }

private:
    void startRow() {
        if (row_ < height_) dst_ = out_ + 4 * width_ * (topFirst_ ? row_ : height_ - 1 - row_);
    }
    void advance(size_t k) {
        x_ += k;
        if (x_ == width_) {
            x_ = 0;
            ++row_;
            startRow();
        }
    }
    uint8_t* out_;
    size_t width_, height_;
    bool topFirst_;
    size_t row_ = 0, x_ = 0;
    uint8_t* dst_ = nullptr;
};

// The packets: a byte whose top bit marks a repeat (one pixel, repeated) or a list (that many
// pixels), and whose low seven bits are one less than the count. Packets run on across rows. A
// packet that passes the picture's end is written as far as the picture goes. True when the
// file held every pixel.
template <class Pixel> bool readPackets(Input& in, Rows& rows, const Pixel& pixel) {
    constexpr size_t b = Pixel::kBytes;
    while (!rows.full()) {
        if (in.ensure(1) < 1) return false;
        const uint8_t packet = *in.data();
        in.skip(1);
        const size_t count = (packet & 0x7Fu) + 1;
        if (packet & 0x80) {
            if (in.ensure(b) < b) return false;
            rows.fill(pixel(in.data()), count);
            in.skip(b);
        } else {
            const size_t whole = in.ensure(count * b) / b; // fewer where the file ends inside
            rows.copy(pixel, in.data(), whole);
            in.skip(whole * b);
            if (whole < count) return false;
        }
    }
    return true;
}

// Turns each row round, for a file that stores its rows right to left.
void mirrorRows(uint8_t* out, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* left = out + size_t(y) * size_t(width) * 4;
        uint8_t* right = left + (size_t(width) - 1) * 4;
        for (; left < right; left += 4, right -= 4) {
            uint8_t held[4];
            std::memcpy(held, left, 4);
            std::memcpy(left, right, 4);
            std::memcpy(right, held, 4);
        }
    }
}

enum class Kind { None, Indexed, FiveBits, Bgr, Bgra, GreyAlpha };

// The run-length files FreeImage's reader decodes (8-bit indices or grey; 15-, 16-, 24- and
// 32-bit colour), and grey with alpha, which it refuses.
Kind kindOf(uint32_t type, uint32_t depth) {
    if ((type == 9 || type == 11) && depth == 8) return Kind::Indexed;
    if (type == 11 && depth == 16) return Kind::GreyAlpha;
    if (type != 10) return Kind::None;
    switch (depth) {
    case 15:
    case 16:
        return Kind::FiveBits;
    case 24:
        return Kind::Bgr;
    case 32:
        return Kind::Bgra;
    default:
        return Kind::None;
    }
}

// The palette of an 8-bit picture: a grey ramp, as FreeImage starts one, with the file's colour
// map (when it has one) from its first entry's index on. False when the map cannot be read.
bool readPalette(int fd, const uint8_t* h, std::array<uint32_t, 256>& palette,
                 std::string& reason) {
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    if (h[1] != 1) return true;
    const uint32_t first = le16(h + 3), length = le16(h + 5), bits = h[7];
    if (length == 0) return true;
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32) {
        reason = LoadReason("The Targa's colour map has entries of " + std::to_string(bits) +
                            " bits, which no reader here takes");
        return false;
    }
    if (first >= 256) return true;
    const size_t entryBytes = (bits + 7) / 8;
    const size_t used = std::min<size_t>(length, 256 - first);
    std::array<uint8_t, 256 * 4> map{};
    if (readAt(fd, map.data(), used * entryBytes, kHeaderBytes + h[0]) != used * entryBytes) {
        reason = LoadReason("The file ends inside its colour map");
        return false;
    }
    for (size_t i = 0; i < used; ++i) {
        const uint8_t* e = map.data() + i * entryBytes;
        palette[first + i] = entryBytes == 2 ? fromFiveBits(e) : bgr0(e[0], e[1], e[2]);
    }
    return true;
}

// The kind of the file, its header read into `h`.
Kind kindOfFile(int fd, uint64_t fileSize, uint8_t (&h)[kHeaderBytes]) {
    if (fileSize < kHeaderBytes || readAt(fd, h, kHeaderBytes, 0) != kHeaderBytes)
        return Kind::None;
    return kindOf(h[2], h[16]);
}

} // namespace

bool IsRunLengthTarga(int fd, uint64_t fileSize) {
    uint8_t h[kHeaderBytes];
    return kindOfFile(fd, fileSize, h) != Kind::None;
}

std::optional<TargaRead> ReadRunLengthTarga(int fd, uint64_t fileSize, const PixelTarget& target) {
    uint8_t h[kHeaderBytes];
    const Kind kind = kindOfFile(fd, fileSize, h);
    if (kind == Kind::None) return std::nullopt;
    TargaRead r;
    const int32_t width = int32_t(le16(h + 12)), height = int32_t(le16(h + 14));
    if (width == 0 || height == 0) {
        r.reason = LoadReason("The Targa declares a picture of no pixels");
        return r;
    }
    if (h[1] > 1) {
        r.reason = LoadReason("The Targa's colour map is of a kind no reader here takes");
        return r;
    }
    std::array<uint32_t, 256> palette{};
    if (kind == Kind::Indexed && !readPalette(fd, h, palette, r.reason)) return r;
    uint8_t* out = target(width, height);
    if (!out) {
        r.reason = LoadReason("Not enough memory for a picture of " + std::to_string(width) +
                              " x " + std::to_string(height) + " pixels");
        return r;
    }
    const uint64_t mapBytes = h[1] == 1 ? uint64_t(le16(h + 5)) * ((uint64_t(h[7]) + 7) / 8) : 0;
    Input in(fd, kHeaderBytes + h[0] + mapBytes, fileSize);
    Rows rows(out, width, height, (h[17] & 0x20) != 0);
    bool whole = false;
    switch (kind) {
    case Kind::Indexed:
        whole = readPackets(in, rows, Indexed{palette.data()});
        break;
    case Kind::FiveBits:
        whole = readPackets(in, rows, FiveBits{});
        break;
    case Kind::Bgr:
        whole = readPackets(in, rows, Bgr{});
        break;
    case Kind::Bgra:
        whole = readPackets(in, rows, Bgra{});
        break;
    case Kind::GreyAlpha:
        whole = readPackets(in, rows, GreyAlpha{});
        break;
    case Kind::None:
        break;
    }
    rows.clearRest();
    if (h[17] & 0x10) mirrorRows(out, width, height);
    r.ok = true;
    r.width = width;
    r.height = height;
    r.bpp = kind == Kind::Indexed ? 8 : 24;
    if (!whole) r.damage = kEndsEarly;
    return r;
}

} // namespace tl
