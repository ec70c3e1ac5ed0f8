// The portable pixmaps: PBM, PGM and PPM as FreeImage reads their header and as DevIL does (not
// alike), DevIL's binary files of maxima other than 255 read by us, and PFM.
#include "engine/image_io/readers/formats/formats.h"
#include "platform/core/file_io.h"

#include <IL/il.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace tl {

using namespace walk;

namespace {

// The bits of a pixel of a PNM of the kind (1 to 6, P1 to P6) and maximum.
int32_t pnmBits(int kind, uint64_t maxValue) {
    if (kind == 1 || kind == 4) return 1;
    const int32_t samples = kind == 3 || kind == 6 ? 3 : 1;
    return samples * (maxValue > 255 ? 16 : 8);
}

// A PNM header as DevIL reads it: the kind (1 to 6, P1 to P6; 0 for no PNM), the numbers, and
// where the pixels begin.
struct DevilPnmHeader {
    int kind = 0;
    uint64_t width = 0, height = 0, maxValue = 1, pixels = 0;
};

// PNM as DevIL reads it, which is not as FreeImage does: words end at a space, a line end or a
// '#' (a comment to the end of its line); within a word, only letters and digits are kept (a
// tab, a carriage return, a minus sign are dropped, so "12\t3" reads 123); a word's number is
// its leading digits, saturating at 2^63 - 1 and then kept in 32 bits; a word of more than 180
// characters fails. The pixels follow the one character that ended the last word. False where
// the reader fails or the header is longer than read here.
bool devilPnmHeader(const FileBytes& f, DevilPnmHeader& out) {
    out = DevilPnmHeader{};
    uint8_t head[4096];
    const size_t n = size_t(std::min<uint64_t>(sizeof head, f.size()));
    if (n < 3 || !f.read(0, head, n)) return false;
    if (head[0] != 'P' || head[1] < '1' || head[1] > '6') return false;
    const int kind = head[1] - '0';
    size_t pos = 0;
    // The next word's number. Before the maximum, a word of neither letters nor digits ("*",
    // a tab) is passed over; as the maximum it reads 0.
    auto word = [&](uint64_t& value, bool passEmpty) {
        std::string kept;
        do {
            for (;;) {
                while (pos < n && (head[pos] == ' ' || head[pos] == '\n')) ++pos;
                if (pos >= n || head[pos] != '#') break;
                while (pos < n && head[pos] != '\n') ++pos;
            }
            while (pos < n && head[pos] != ' ' && head[pos] != '\n' && head[pos] != '#') {
                if (std::isalnum(head[pos])) kept += char(head[pos]);
                ++pos;
            }
            if (pos >= n || kept.size() > 180) return false;
            if (head[pos] == '#')
                while (pos < n && head[pos] != '\n') ++pos;
            ++pos; // the character that ended it
        } while (passEmpty && kept.empty());
        uint64_t v = 0;
        for (size_t i = 0; i < kept.size() && kept[i] >= '0' && kept[i] <= '9'; ++i)
            v = v > (uint64_t(INT64_MAX) - 9) / 10 ? uint64_t(INT64_MAX)
                                                   : v * 10 + uint64_t(kept[i] - '0');
        value = uint32_t(v);
        return true;
    };
    uint64_t magic = 0;
    out.kind = kind;
    if (!word(magic, true) || !word(out.width, true) || !word(out.height, true)) return false;
    if (kind != 1 && kind != 4 && !word(out.maxValue, false)) return false;
    out.pixels = pos;
    return true;
}

// The numbers of a text header: the words of its first bytes, read as FreeImage's PFM reader
// reads them (blanks skipped, digits taken).
class TextHeader {
public:
    explicit TextHeader(const FileBytes& f)
        : n_(size_t(std::min<uint64_t>(sizeof head_, f.size()))) {
        if (!f.read(0, head_, n_)) n_ = 0;
    }
    bool starts(const char* magic) const {
        const size_t m = std::strlen(magic);
        return n_ >= m && std::memcmp(head_, magic, m) == 0;
    }
    // The next number after `pos`, skipping anything else before it.
    bool number(uint64_t& value) {
        while (pos_ < n_ && !(head_[pos_] >= '0' && head_[pos_] <= '9')) ++pos_;
        if (pos_ >= n_) return false;
        value = 0;
        while (pos_ < n_ && head_[pos_] >= '0' && head_[pos_] <= '9' && value < (uint64_t(1) << 40))
            value = value * 10 + uint64_t(head_[pos_++] - '0');
        return true;
    }
    void skip(size_t n) { pos_ += n; }
    size_t pos() const { return pos_; }

private:
    uint8_t head_[4096];
    size_t n_;
    size_t pos_ = 0;
};

} // namespace

// PNM: a text header of numbers, then rows of bytes (the binary forms) or of numbers (the text
// forms).
uint64_t PnmCheck(const FileBytes& f, Declared& d) {
    uint8_t head[4096];
    const size_t n = size_t(std::min<uint64_t>(sizeof head, f.size()));
    if (n < 3 || !f.read(0, head, n)) return 3;
    if (head[0] != 'P' || head[1] < '1' || head[1] > '6') return 3;
    const int kind = head[1] - '0';
    size_t pos = 2;
    // Like the reader: anything that is not a digit before a number is skipped, '#' to the end of
    // the line; one character after the number ends it. The reader keeps a number in a 32-bit
    // int that wraps round, so a long run of digits means here what it means to the reader. A
    // number that comes out negative is refused: FreeImage makes it positive for the bitmap but
    // not for the rows it reads, and writes past its buffers.
    bool negative = false;
    auto number = [&](uint64_t& value) {
        while (pos < n && !(head[pos] >= '0' && head[pos] <= '9')) {
            if (head[pos] == '#')
                while (pos < n && head[pos] != '\n') ++pos;
            if (pos < n) ++pos;
        }
        if (pos >= n) return false;
        uint32_t wrapped = 0;
        while (pos < n && head[pos] >= '0' && head[pos] <= '9')
            wrapped = wrapped * 10 + uint32_t(head[pos++] - '0');
        ++pos; // the character that ended it
        negative = negative || int32_t(wrapped) < 0;
        value = wrapped;
        return true;
    };
    uint64_t width = 0, height = 0, maxValue = 1;
    if (!number(width) || !number(height)) return 0; // the reader decides
    if (kind != 1 && kind != 4 && !number(maxValue)) return 0;
    if (negative) return kNeverEnough;
    d = {int64_t(width), int64_t(height), pnmBits(kind, maxValue)};
    const uint64_t samples = kind == 6 || kind == 3 ? 3 : 1;
    // The text forms hold numbers of any length, a digit each at least (what else they need is
    // the reader's to say).
    if (kind <= 3) return add(pos, mul(mul(width, height), samples));
    const uint64_t bytesPerSample = maxValue > 255 ? 2 : 1;
    const uint64_t data = pos;
    const uint64_t row = kind == 4 ? (width + 7) / 8 : mul(mul(width, samples), bytesPerSample);
    return add(data, mul(row, height));
}

uint64_t DevilPnmCheck(const FileBytes& f, Declared& d) {
    DevilPnmHeader h;
    if (!devilPnmHeader(f, h)) return h.kind == 0 ? 3 : 0; // not one, or the reader decides
    d = {int64_t(h.width), int64_t(h.height), pnmBits(h.kind, h.maxValue)};
    const uint64_t samples = h.kind == 6 || h.kind == 3 ? 3 : 1;
    // Numbers as text: a digit each at least.
    if (h.kind <= 3) return add(h.pixels, mul(mul(h.width, h.height), samples));
    const uint64_t row =
        h.kind == 4 ? (h.width + 7) / 8 : mul(mul(h.width, samples), h.maxValue > 255 ? 2 : 1);
    return add(h.pixels, mul(row, h.height));
}

// PFM: "PF" (colour) or "Pf" (grey), the width and height, a scale, then 32-bit floats.
uint64_t PfmCheck(const FileBytes& f, Declared& d) {
    TextHeader t(f);
    const bool colour = t.starts("PF");
    if (!colour && !t.starts("Pf")) return 0;
    t.skip(2);
    uint64_t width = 0, height = 0;
    if (!t.number(width) || !t.number(height)) return 0;
    d = {int64_t(width), int64_t(height), colour ? 96 : 32};
    return add(t.pos(), mul(mul(width, height), colour ? 12 : 4));
}

// A binary PNM (P5 grey, P6 colour) whose samples are not bytes up to 255 is read here, to what
// FreeImage's reader of the same file gives: levels under the file's maximum, in 16 bits where
// it is over 255 (and then their top byte), else in 8. DevIL reads samples of two bytes into a
// picture of half their size that it calls 16-bit (its conversion then reads past it), and takes
// any lesser maximum for 255. A level over the maximum is the brightest. False where the file
// cannot be read.
bool DevilPnmLevels(Decode& d) {
    DevilPnmHeader h;
    if (!devilPnmHeader(FileBytes(d.fd, d.size), h) || (h.kind != 5 && h.kind != 6) ||
        h.maxValue == 255 || h.maxValue == 0)
        return true; // as DevIL read it
    const size_t channels = h.kind == 6 ? 3 : 1;
    const bool wide = h.maxValue > 255;
    std::vector<uint8_t> level(wide ? 65536 : 256);
    for (size_t v = 0; v < level.size(); ++v)
        level[v] =
            wide ? uint8_t(std::min(65535.0, 65535.0 * double(v) / double(h.maxValue)) / 256.0)
                 : uint8_t(std::min<uint64_t>(255, 255 * v / h.maxValue));
    const ILuint w = ILuint(ilGetInteger(IL_IMAGE_WIDTH)),
                 rows = ILuint(ilGetInteger(IL_IMAGE_HEIGHT));
    if (!ilTexImage(w, rows, 1, ILubyte(channels), channels == 3 ? IL_RGB : IL_LUMINANCE,
                    IL_UNSIGNED_BYTE, nullptr))
        return false;
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT); // rows as the file holds them, top first
    ILubyte* out = ilGetData();
    const size_t samples = size_t(w) * channels, rowBytes = samples * (wide ? 2 : 1);
    std::vector<uint8_t> row(rowBytes);
    for (ILuint y = 0; y < rows; ++y, out += samples) {
        if (readAt(d.fd, row.data(), rowBytes, h.pixels + uint64_t(y) * rowBytes) != rowBytes)
            return false;
        for (size_t i = 0; i < samples; ++i)
            out[i] = level[wide ? size_t(row[2 * i]) << 8 | row[2 * i + 1] : row[i]];
    }
    return true;
}

} // namespace tl
