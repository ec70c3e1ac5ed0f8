#include "engine/image_io/readers/jpeg_exif.h"

#include "engine/image_io/readers/header_check.h"
#include "platform/core/file_io.h"

#include <cstring>

namespace tl {

namespace {

constexpr uint8_t kApp1 = 0xE1, kApp15 = 0xEF;

// An EXIF block (a segment's data) as FreeImage's parser walks it: "Exif\0\0", a TIFF header
// whose byte order it knows (else it stops there), the first directory's offset (past the block,
// it stops), then that directory whole (its count, its entries of 12 bytes and the next
// directory's offset, all of which it reads whatever the count), and the count of the next
// directory where that offset lies inside the block. The directories further on it bounds
// itself.
bool exifBlockDamaged(const std::vector<uint8_t>& d) {
    if (d.size() < 6 || std::memcmp(d.data(), "Exif\0\0", 6) != 0) return false; // not EXIF
    const uint8_t* t = d.data() + 6;
    const uint64_t n = d.size() - 6;
    if (n < 4) return true;
    const bool big = std::memcmp(t, "MM\0\x2A", 4) == 0;
    if (!big && std::memcmp(t, "II\x2A\0", 4) != 0) return false; // not read
    if (n < 8) return true;
    auto u16 = [&](uint64_t p) {
        return big ? uint32_t(t[p]) << 8 | t[p + 1] : uint32_t(t[p + 1]) << 8 | t[p];
    };
    auto u32 = [&](uint64_t p) {
        return big ? u16(p) << 16 | u16(p + 2) : u16(p + 2) << 16 | u16(p);
    };
    const uint64_t first = u32(4);
    if (first > n) return false; // not read
    if (first + 2 > n) return true;
    const uint64_t end = first + 2 + 12 * uint64_t(u16(first)) + 4;
    if (end > n) return true;
    const uint64_t next = u32(end - 4);
    return next != 0 && next < n && next + 2 > n;
}

// The markers libjpeg reads a length after: frames, tables, scans, restart intervals, the
// application segments and comments. It reads every other as a marker alone (restarts, TEM), or
// fails on it, but FreeImage has it carry on past unknown ones as if they were alone too.
bool hasLength(uint8_t code) {
    return (code >= 0xC0 && code <= 0xCF) || (code >= 0xDA && code <= 0xDD) ||
           (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

} // namespace

std::vector<uint64_t> DamagedExifMarkers(int fd, uint64_t fileSize) {
    std::vector<uint64_t> damaged;
    const walk::FileBytes file(fd, fileSize);
    walk::Walker f(file);
    uint8_t a = 0, b = 0;
    if (!f.byte(0, a) || !f.byte(1, b) || a != 0xFF || b != 0xD8) return damaged;
    bool readsEveryScan = false;
    uint32_t components = 0;
    uint64_t pos = 2;
    for (;;) {
        // A marker: 0xFF (repeated as fill), then its code.
        uint8_t code = 0;
        if (!f.byte(pos, a)) break;
        if (a != 0xFF) {
            // Bytes between segments, which libjpeg passes over to the next marker, or the
            // data of a scan, past which it reads on (0xFF followed by neither 0 nor a restart).
            pos = f.find(pos, 0xFF);
            continue;
        }
        while (f.byte(pos + 1, code) && code == 0xFF) ++pos;
        if (!f.byte(pos + 1, code)) break;
        if (code == 0xD8 || code == 0xD9) break; // the end of the picture, or a second start
        if (!hasLength(code)) {
            pos += 2; // a stuffed byte, or a marker read as having no length
            continue;
        }
        uint32_t length = 0;
        if (!f.number(pos + 2, 2, length) || length < 2) break;
        const uint64_t data = pos + 4, dataEnd = pos + 2 + length;
        if (code == kApp1) {
            if (dataEnd > fileSize) {
                damaged.push_back(pos + 1); // the file ends inside it
                break;
            }
            std::vector<uint8_t> bytes(length - 2);
            if (readAt(fd, bytes.data(), bytes.size(), data) != bytes.size()) break;
            if (exifBlockDamaged(bytes)) damaged.push_back(pos + 1);
        } else if ((code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)) {
            // A frame: progressive ones are read through every scan first.
            uint8_t count = 0;
            readsEveryScan =
                readsEveryScan || code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
            if (f.byte(pos + 9, count)) components = count;
        } else if (code == 0xDA) {
            // A scan of fewer colours than the frame's is followed by others, all read first.
            uint8_t count = 0;
            if (f.byte(pos + 4, count) && count < components) readsEveryScan = true;
            if (!readsEveryScan) break;
        }
        pos = dataEnd;
    }
    return damaged;
}

FreeImageIO ExifHidden::io() const {
    FreeImageIO io{};
    io.read_proc = read;
    io.seek_proc = seek;
    io.tell_proc = tell;
    io.write_proc = [](void*, unsigned, unsigned, fi_handle) -> unsigned { return 0; };
    return io;
}

unsigned DLL_CALLCONV ExifHidden::read(void* buffer, unsigned size, unsigned count, fi_handle h) {
    auto* self = static_cast<ExifHidden*>(h);
    if (size == 0) return 0;
    const uint64_t at = self->file_.tell();
    const size_t got = self->file_.read(buffer, size_t(size) * count) / size;
    for (const uint64_t m : self->markers_)
        if (m >= at && m - at < uint64_t(got) * size)
            static_cast<uint8_t*>(buffer)[m - at] = kApp15;
    return unsigned(got);
}

int DLL_CALLCONV ExifHidden::seek(fi_handle h, long offset, int origin) {
    return static_cast<ExifHidden*>(h)->file_.seek(offset, origin) ? 0 : -1;
}

long DLL_CALLCONV ExifHidden::tell(fi_handle h) {
    return long(static_cast<ExifHidden*>(h)->file_.tell());
}

} // namespace tl
