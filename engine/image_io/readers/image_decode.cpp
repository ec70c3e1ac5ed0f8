#include "engine/image_io/readers/image_decode.h"

#include "engine/image_io/devil_image.h"
#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/readers/damage_notice.h"
#include "engine/image_io/readers/devil_read.h"
#include "engine/image_io/readers/format_table.h"
#include "engine/image_io/readers/freeimage_read.h"
#include "engine/image_io/readers/tiff_read.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace tl {

namespace {

// libtiff (under FreeImage's TIFF reader, and DevIL's) says nothing to FreeImage: its errors are
// caught beside, and any of them on a picture that was read is damage.
class MessageLog {
public:
    void clear() {
        freeImage_.clear();
        tiff_.clear();
    }
    std::string damage() const {
        std::string notice = DamageNotice(freeImage_.messages());
        return notice.empty() ? tiff_.firstError() : notice;
    }

private:
    FreeImageMessages freeImage_;
    TiffMessages tiff_;
};

bool rowsReaders = true;
uint64_t rowsReads = 0;

// What the checks found, for the gate.
HeaderBound boundOf(const Decode& d) {
    HeaderBound b;
    b.format = d.format ? std::string(d.format->name) : d.formatName;
    if (d.needs.width > 0 && d.needs.height > 0) {
        b.width = d.needs.width;
        b.height = d.needs.height;
    }
    b.bpp = d.needs.bpp > 0 ? d.needs.bpp : 0;
    b.fileSize = d.size;
    b.bounded = d.bounded;
    return b;
}

DecodeResult failure(std::string reason) {
    DecodeResult r;
    r.reason = std::move(reason);
    return r;
}

// Why the descriptor is not read: not a regular file, or no file at all. Empty when it is read,
// `size` its size.
std::string notRegular(int fd, uint64_t& size) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return LoadReason("The file could not be opened: " + std::string(std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return LoadReason(kNotRegularFile);
    size = uint64_t(st.st_size);
    return {};
}

// The reader chosen reads the file.
Picture read(Decode& d) {
    switch (d.by) {
    case ReadBy::Own:
    case ReadBy::Library: {
        Picture p;
        p.result = d.direct(d);
        p.result.libraryFailed = d.by == ReadBy::Library && !p.result.ok;
        return p;
    }
    case ReadBy::FreeImage:
        // The format's own reader of its common files first, where FreeImage is to read the file
        // as the row says; any file it leaves goes on to FreeImage.
        if (const Format* f = d.format; rowsReaders && f && f->rows &&
                                        d.freeImage == f->freeImage && d.flags == f->flags &&
                                        !d.readProc)
            if (const std::optional<RowsRead> rows = f->rows(d.fd, d.size, d.target)) {
                ++rowsReads;
                Picture p;
                p.result = FromDirect(*rows);
                return p;
            }
        return ReadWithFreeImage(d);
    case ReadBy::Devil:
        return ReadDevil(d);
    }
    return {};
}

// The steps of the format's own around FreeImage's reading, FreeImage having read the file.
const Format* freeImageSteps(const Decode& d) {
    return d.by == ReadBy::FreeImage ? d.format : nullptr;
}

// What the format's steps make of the picture read: a bitmap handed to the fallback instead, or
// where a library failed, the fallback's try. True where the picture is the fallback's.
bool fallBack(Decode& d, Picture& p, MessageLog& log) {
    const Format* steps = freeImageSteps(d);
    if (p.bitmap && steps && steps->fixUp && steps->fixUp(d, p.bitmap.get()) && steps->fallback) {
        p = steps->fallback(d);
        p.result.libraryFailed = false; // FreeImage read the file
        return true;
    }
    if (p.bitmap || p.result.ok || (d.by != ReadBy::FreeImage && d.by != ReadBy::Devil))
        return false;
    // A library failed on the file. It may have damaged the decoder for later pictures, so the
    // decoder ends after this answer whatever a second reader makes of the file.
    bool fellBack = false;
    if (p.silent()) {
        const std::string first = FreeImageFailure();
        if (steps && steps->fallback) {
            log.clear();
            p = steps->fallback(d);
            fellBack = true;
        }
        if (!p.bitmap && !p.result.ok) p.result.reason = first; // the first reader's word
    }
    p.result.libraryFailed = true;
    return fellBack;
}

// A library's bitmap into the target, and what was said of the file as it read it.
DecodeResult convert(Decode& d, const Picture& p, const MessageLog& log, bool fellBack) {
    DecodeResult r;
    FIBITMAP* dib = p.bitmap.get();
    r.libraryFailed = p.result.libraryFailed;
    if (TooLarge(FreeImage_GetWidth(dib), FreeImage_GetHeight(dib), r.reason)) return r;
    r.bpp = int32_t(FreeImage_GetBPP(dib));
    r.damage = log.damage();
    if (r.damage.empty()) r.damage = p.damage;
    uint8_t* pixels = nullptr;
    r.ok = FreeImage_ConvertToBgr0(dib, [&](int32_t width, int32_t height) {
        r.width = width;
        r.height = height;
        pixels = d.target(width, height);
        return pixels;
    });
    const Format* steps = fellBack ? nullptr : freeImageSteps(d);
    if (!r.ok) {
        r.width = r.height = r.bpp = 0;
        r.damage.clear();
        r.reason = FreeImageLastError();
    } else if (steps && steps->fixPixels && !r.damage.empty() && pixels) {
        steps->fixPixels(d, pixels, r.width, r.height, r.damage);
    }
    return r;
}

} // namespace

Decode::Decode(int descriptor, uint64_t bytes, FileReader& reader, std::string ext,
               const PixelTarget& pixels)
    : fd(descriptor), size(bytes), file(reader), extension(std::move(ext)), target(pixels) {}

Decode::~Decode() = default;

void Decode::refuse(std::string reason) {
    DecodeResult r;
    r.reason = std::move(reason);
    outcome = std::move(r);
}

bool Decode::bound(HeaderCheck check) {
    needs = CheckHeader(check, fd, size);
    bounded = needs.bounded;
    std::string reason;
    if (!RefusedByHeader(needs, size, reason)) return true;
    refuse(std::move(reason));
    return false;
}

void UseRowsReadersForTests(bool use) {
    rowsReaders = use;
}

uint64_t RowsReadsForTests() {
    return rowsReads;
}

DecodeResult DecodeImageFile(int fd, const std::string& extension, const PixelTarget& target,
                             const ReadGate& gate) {
    // Any file may end up with DevIL (by its content, or as a fallback), from its bound to its
    // read: one decode at a time holds it, besides the saves that write with it.
    const std::lock_guard devil(DevilInUse());
    InitFreeImage();
    FreeImageLastError().clear();
    // Open (the caller did) and recognise.
    const Format* format = FormatOfExtension(extension);
    if (!format) return failure(LoadReason(kNoReaderTakesIt));
    uint64_t size = 0;
    if (std::string why = notRegular(fd, size); !why.empty()) return failure(std::move(why));
    FileReader file(fd, size);
    MessageLog log;
    Decode d(fd, size, file, extension, target);
    d.format = format;
    // Bound, and choose the reader.
    format->road(d, *format);
    if (d.outcome) return *d.outcome;
    if (gate) {
        if (std::string stop = gate(boundOf(d)); !stop.empty()) return failure(std::move(stop));
    }
    // Read, from the file as it is now; fall back; convert.
    file.drop();
    Picture p = read(d);
    const bool fellBack = fallBack(d, p, log);
    return p.bitmap ? convert(d, p, log, fellBack) : p.result;
}

} // namespace tl
