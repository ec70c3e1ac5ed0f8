#pragma once
// The runs of a run-length BMP (RLE8 and RLE4), walked once for our reader, which writes them
// (bmp_rle.*), and for the header check, which counts what they make (formats/bmp.cpp): both
// follow them by the same rules, so the check's count is what the reader makes.
#include <algorithm>
#include <cstdint>

namespace tl {

// Where the runs are in the picture: the place they write at (x along a row, y counting rows in
// the file's order), which only moves forward. Runs that pass a row's end are cut there, as
// FreeImage and the browsers cut them; a delta past the row leaves the rest of that row, one
// past the top ends the picture.
class RunPlace {
public:
    RunPlace(int64_t width, int64_t height) : width_(width), height_(height) {}
    int64_t x() const { return x_; }
    int64_t y() const { return y_; }
    int64_t width() const { return width_; }
    int64_t height() const { return height_; }
    // No run can write any more: past the last row.
    bool full() const { return y_ >= height_; }
    // Every pixel was reached: past the last row, or at the end of the last row.
    bool whole() const { return full() || (y_ == height_ - 1 && x_ >= width_); }
    // To (x, y), y not below the present row; past the row's end x stays at the end.
    void moveTo(int64_t x, int64_t y) {
        y_ = std::max(y, y_);
        x_ = std::min(x, width_);
    }
    // A run of `n` pixels from the place: how many of them fit before the row's end. The place
    // moves on by `n`.
    int64_t run(int64_t n) {
        const int64_t fit = full() ? 0 : std::min(n, width_ - x_);
        x_ = std::min(x_ + n, width_);
        return fit;
    }

private:
    int64_t width_, height_;
    int64_t x_ = 0, y_ = 0;
};

// Walks the runs of the bytes `in` holds from `pos` on (in: bytes(at, out, n), false past its
// end; size(); at(pos), the bytes from pos, or null where only counted), telling `runs` what
// they do: runs.repeat(n, code) for n pixels of one index (RLE4: of two in turn), runs.literal(n,
// data, held) for n indices as they are, of which the file holds `held`, and runs.moveTo(x, y)
// for the skips (ends of lines, deltas), through which runs.x(), runs.y(), runs.full() and
// runs.whole() say where they are. The skips write nothing: what they pass is made up. True when
// the bytes end before the picture does (no end of picture, or a run cut short).
template <bool Rle4, class Bytes, class Runs>
bool WalkBmpRuns(Bytes& in, uint64_t pos, Runs& runs) {
    const uint64_t end = in.size();
    uint8_t op[2];
    while (!runs.full()) {
        if (!in.bytes(pos, op, 2)) return !runs.whole();
        pos += 2;
        const uint8_t n = op[0], code = op[1];
        if (n > 0) {
            runs.repeat(n, code);
        } else if (code == 0) { // end of line
            runs.moveTo(0, runs.y() + 1);
        } else if (code == 1) { // end of picture
            return false;
        } else if (code == 2) { // delta: right and up
            if (!in.bytes(pos, op, 2)) return !runs.whole();
            runs.moveTo(runs.x() + op[0], runs.y() + op[1]);
            pos += 2;
        } else { // `code` indices as they are, padded to a whole number of 16-bit words
            const uint64_t bytes = Rle4 ? (code + 1) / 2 : code;
            const uint64_t held = std::min(bytes, end - pos);
            runs.literal(code, in.at(pos), Rle4 ? std::min<uint64_t>(code, 2 * held) : held);
            if (held < bytes) return true;
            pos += std::min(bytes + (bytes & 1), end - pos);
        }
    }
    return false;
}

} // namespace tl
