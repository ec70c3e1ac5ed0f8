#include "engine/image_io/readers/image_decode.h"

#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/readers/bmp_header.h"
#include "engine/image_io/readers/bmp_rle.h"
#include "engine/image_io/readers/damage_notice.h"
#include "engine/image_io/readers/devil_read.h"
#include "engine/image_io/readers/format_size_check.h"
#include "engine/image_io/readers/jpeg_exif.h"
#include "engine/image_io/readers/targa_rle.h"
#include "engine/image_io/readers/tiff_read.h"
#include "platform/core/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

constexpr const char* kNotRegular = "Not a regular file";
// The most of a BMP file its second reader sees: the largest picture a load gives at four bytes
// a pixel, with room for headers, a palette and a gap before the pixels. A longer file's tail is
// nothing a picture within the cap needs.
constexpr uint64_t kMaxBmpBytes = uint64_t(4) * kMaxLoadPixels + (uint64_t(64) << 20);

BytesReader secondBmpReader = nullptr;

std::string unopenable(int error) {
    return LoadReason(error == ENOENT
                          ? std::string("The file does not exist")
                          : "The file could not be opened: " + std::string(std::strerror(error)));
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// FreeImage reads through these, from the one descriptor we checked.
unsigned DLL_CALLCONV readProc(void* buffer, unsigned size, unsigned count, fi_handle h) {
    return unsigned(std::fread(buffer, size, count, static_cast<FILE*>(h)));
}
// PCX reads a cut file's missing bytes as zeros (black): FreeImage's reader takes whatever its
// buffers held before where a read comes up short. Its reads are bounded by the picture.
unsigned DLL_CALLCONV readZeroFilledProc(void* buffer, unsigned size, unsigned count, fi_handle h) {
    const size_t want = size_t(size) * count;
    const size_t got = std::fread(buffer, 1, want, static_cast<FILE*>(h));
    std::memset(static_cast<uint8_t*>(buffer) + got, 0, want - got);
    return count;
}
unsigned DLL_CALLCONV writeProc(void*, unsigned, unsigned, fi_handle) {
    return 0;
}
int DLL_CALLCONV seekProc(fi_handle h, long offset, int origin) {
    return std::fseek(static_cast<FILE*>(h), offset, origin);
}
long DLL_CALLCONV tellProc(fi_handle h) {
    return std::ftell(static_cast<FILE*>(h));
}

FreeImageIO fileIo() {
    FreeImageIO io{};
    io.read_proc = readProc;
    io.write_proc = writeProc;
    io.seek_proc = seekProc;
    io.tell_proc = tellProc;
    return io;
}

// What FreeImage says during one decode, kept besides FreeImageLastError: a reader that carries
// on over damaged data says so only there.
std::vector<std::string> decodeMessages;

void DLL_CALLCONV recordMessage(FREE_IMAGE_FORMAT format, const char* message) {
    FreeImageMessage(format, message);
    if (message && decodeMessages.size() < 16) decodeMessages.emplace_back(message);
}

// libtiff (under FreeImage's TIFF reader, and DevIL's) says nothing to FreeImage: its errors are
// caught beside, and any of them on a picture that was read is damage.
class MessageLog {
public:
    MessageLog() {
        decodeMessages.clear();
        FreeImage_SetOutputMessage(recordMessage);
    }
    ~MessageLog() { FreeImage_SetOutputMessage(FreeImageMessage); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    void clear() {
        decodeMessages.clear();
        tiff_.clear();
    }
    std::string damage() const {
        std::string notice = DamageNotice(decodeMessages);
        return notice.empty() ? tiff_.firstError() : notice;
    }

private:
    TiffMessages tiff_;
};

// Photo CD keeps its rows top first. FreeImage puts them bottom first, unless the byte at 0x48
// (of a sector that is no part of the picture, 0xFF in the files Photo CD players read) happens
// to hold 8 in its low six bits: then it leaves them in order.
void photoCdTopFirst(FIBITMAP* dib, int fd) {
    uint8_t b = 0;
    if (pread(fd, &b, 1, 0x48) == 1 && (b & 63) == 8) return;
    FreeImage_FlipVertical(dib);
}

// A FreeImage format: what the header says, read without the library (a picture over the cap,
// a file shorter than its pixels; for TIFF, read by libtiff, tiles larger than the picture, data
// too short for it, and the kinds FreeImage misreads, which go to `toLibtiff` instead; what a
// walk of the data finds missing goes to `damage`), then the picture's size as the library reads
// it from the header alone where it can, then the pixels.
FiBitmap readWithFreeImage(FREE_IMAGE_FORMAT format, int flags, FILE* file, uint64_t fileSize,
                           std::string& reason, std::string& damage, bool& toLibtiff) {
    FormatNeeds needs = ReadFormatNeeds(format, fileno(file), fileSize);
    if (RefusedByHeader(needs, fileSize, reason)) return nullptr;
    if (format == FIF_TIFF) {
        const TiffCheck tiff = CheckTiffHeader(fileno(file), fileSize);
        reason = tiff.refusal;
        toLibtiff = tiff.libtiffReads;
        if (!reason.empty() || toLibtiff) return nullptr;
    }
    damage = std::move(needs.damage);
    FreeImageIO io = fileIo();
    if (format == FIF_PCX) io.read_proc = readZeroFilledProc;
    fi_handle handle = file;
    // FreeImage's EXIF parser reads past a block cut short: such blocks are not handed to it.
    std::optional<ExifHidden> exif;
    if (format == FIF_JPEG) {
        std::vector<uint64_t> damaged = DamagedExifMarkers(fileno(file), fileSize);
        if (!damaged.empty()) {
            exif.emplace(file, std::move(damaged));
            io = exif->io();
            handle = exif->handle();
            damage = kDamagedExif;
        }
    }
    if (FreeImage_FIFSupportsNoPixels(format)) {
        const FiBitmap header(
            FreeImage_LoadFromHandle(format, &io, handle, flags | FIF_LOAD_NOPIXELS));
        if (header &&
            TooLarge(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()), reason))
            return nullptr;
        if (std::fseek(file, 0, SEEK_SET) != 0) return nullptr;
    }
    FiBitmap dib(FreeImage_LoadFromHandle(format, &io, handle, flags));
    if (dib && format == FIF_PCD) photoCdTopFirst(dib.get(), fileno(file));
    return dib;
}

// Four channels where a TIFF may hold inks: FreeImage turns stripped CMYK into RGB, but hands
// tiled CMYK over as it is, marked as RGB with alpha.
bool mayHoldInks(FIBITMAP* dib) {
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    return type == FIT_RGBA16 || (type == FIT_BITMAP && FreeImage_GetBPP(dib) == 32);
}

// The start of a file, mapped for a reader of bytes (read where it lies, copied nowhere).
class MappedFile {
public:
    MappedFile(int fd, uint64_t size) : size_(size_t(size)) {
        if (size == 0) return;
        void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) data_ = static_cast<const uint8_t*>(p);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<uint8_t*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const uint8_t* data() const { return data_; }
    size_t size() const { return data_ ? size_ : 0; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_;
};

// A copy of the caller's descriptor as a FILE, when it is a regular file: a FIFO or a device is
// never read.
FilePtr adoptRegular(int fd, uint64_t& size, std::string& reason) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = LoadReason(kNotRegular);
        return nullptr;
    }
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* f = own < 0 ? nullptr : fdopen(own, "rb");
    if (!f) {
        reason = unopenable(errno);
        if (own >= 0) close(own);
        return nullptr;
    }
    size = uint64_t(st.st_size);
    return FilePtr(f);
}

// A PCX of 16 colours in four planes of one bit whose width is odd: FreeImage leaves its last
// column colour 0. DevIL reads them whole.
bool sixteenColoursOddWidth(int fd) {
    uint8_t h[68];
    if (readAt(fd, h, sizeof h, 0) != sizeof h || h[0] != 0x0A || h[3] != 1 || h[65] != 4)
        return false;
    const int width = int(h[8] | h[9] << 8) - int(h[4] | h[5] << 8) + 1;
    return width > 0 && width % 2 == 1;
}

BmpHeader bmpHeaderOf(int fd) {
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

// A picture a second reader wrote straight into the target.
DecodeResult fromDirect(bool ok, int32_t width, int32_t height, int32_t bpp, std::string reason,
                        std::string damage) {
    DecodeResult r;
    r.ok = ok;
    if (ok) {
        r.width = width;
        r.height = height;
        r.bpp = bpp;
        r.damage = std::move(damage);
    } else {
        r.reason = std::move(reason);
    }
    return r;
}

// A reader of bytes (Qt's, the second reader, or our walk of the runs) on the BMP file as it
// lies.
template <class Read> DecodeResult readBmpBytes(int fd, uint64_t fileSize, const Read& read) {
    const MappedFile file(fd, std::min(fileSize, kMaxBmpBytes));
    if (!file.data()) {
        DecodeResult r;
        r.reason = LoadReason("Not enough memory to read the file");
        return r;
    }
    const auto b = read(file.data(), file.size());
    return fromDirect(b.ok, b.width, b.height, b.bpp, b.reason, b.damage);
}

DecodeResult readBmpSecond(int fd, uint64_t fileSize, const PixelTarget& target) {
    return readBmpBytes(fd, fileSize, [&](const uint8_t* bytes, size_t size) {
        return secondBmpReader(bytes, size, target);
    });
}

DecodeResult readBmpRuns(int fd, uint64_t fileSize, const PixelTarget& target) {
    return readBmpBytes(fd, fileSize, [&](const uint8_t* bytes, size_t size) {
        return ReadRunLengthBmp(bytes, size, target);
    });
}

} // namespace

void SetSecondBmpReader(BytesReader reader) {
    secondBmpReader = reader;
}

std::string LoadRefusal(const std::string& path, const std::string& extension) {
    if (!FindImageRoute(extension)) return LoadReason("No reader takes the extension");
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return unopenable(errno);
    if (!S_ISREG(st.st_mode)) return LoadReason(kNotRegular);
    return {};
}

DecodeResult DecodeImageFile(const ImageRoute& route, const std::string& path,
                             const PixelTarget& target, const BoundGate& gate) {
    DecodeResult r;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.reason = unopenable(errno);
        return r;
    }
    r = DecodeOpenFile(route, fd, path.substr(path.rfind('.') + 1), target, gate);
    close(fd);
    return r;
}

DecodeResult DecodeOpenFile(const ImageRoute& route, int openFd, const std::string& extension,
                            const PixelTarget& target, const BoundGate& gate) {
    InitFreeImage();
    FreeImageLastError().clear();
    DecodeResult r;
    uint64_t fileSize = 0;
    const FilePtr file = adoptRegular(openFd, fileSize, r.reason);
    if (!file) return r;
    const int fd = fileno(file.get());
    // DevIL picks its reader by a name: the file's own extension stands for it.
    const std::string path = "file." + extension;
    if (gate) {
        HeaderBound bound;
        bound.format = extension;
        bound.fileSize = fileSize;
        r.reason = gate(bound);
        if (!r.reason.empty()) return r;
    }
    MessageLog log;
    FiBitmap dib;
    FREE_IMAGE_FORMAT format = route.format;
    bool devilRan = false;     // DevIL is not trusted after any failure of its own
    std::string checkedDamage; // what the header checks found missing from the file
    bool toLibtiff = false;    // a TIFF FreeImage misreads
    switch (route.reader) {
    case Reader::FreeImage:
        if (format == FIF_BMP) {
            const BmpHeader bmp = bmpHeaderOf(fd);
            r.reason = unreadCoding(bmp);
            if (!r.reason.empty()) return r;
            if (IsRunLengthBmp(bmp)) {
                if (RefusedByHeader(ReadFormatNeeds(format, fd, fileSize), fileSize, r.reason))
                    return r;
                return readBmpRuns(fd, fileSize, target);
            }
            if (secondBmpReader && (freeImageRefuses(bmp) || rowsCutShort(bmp, fileSize))) {
                if (RefusedByHeader(ReadFormatNeeds(format, fd, fileSize), fileSize, r.reason))
                    return r;
                DecodeResult direct = readBmpSecond(fd, fileSize, target);
                direct.libraryFailed = !direct.ok;
                return direct;
            }
        }
        if (format == FIF_TARGA) {
            // Run-length files are read by our own reader: FreeImage's fills a cut file's end
            // from memory it never wrote, and writes past its bitmap.
            if (RefusedByHeader(ReadFormatNeeds(format, fd, fileSize), fileSize, r.reason))
                return r;
            if (const std::optional<TargaRead> t = ReadRunLengthTarga(fd, fileSize, target))
                return fromDirect(t->ok, t->width, t->height, t->bpp, t->reason, t->damage);
        }
        if (format == FIF_PCX && sixteenColoursOddWidth(fd)) {
            dib = ReadWithDevil(file.get(), fileSize, path, IL_PCX, r.reason, checkedDamage,
                                &devilRan);
            break;
        }
        dib = readWithFreeImage(format, route.flags, file.get(), fileSize, r.reason, checkedDamage,
                                toLibtiff);
        break;
    case Reader::Jng: {
        FreeImageIO io = fileIo();
        format = FreeImage_GetFileTypeFromHandle(&io, file.get(), 16);
        if (format != FIF_UNKNOWN && std::fseek(file.get(), 0, SEEK_SET) == 0)
            dib = readWithFreeImage(format, 0, file.get(), fileSize, r.reason, checkedDamage,
                                    toLibtiff);
        break;
    }
    case Reader::DevIL:
        // DevIL, which has no reader of the name, picks one by the content: a run-length BMP is
        // read as on the BMP road.
        if (ilTypeFromExt(path.c_str()) == IL_TYPE_UNKNOWN && IsRunLengthBmp(bmpHeaderOf(fd))) {
            if (RefusedByHeader(ReadFormatNeeds(FIF_BMP, fd, fileSize), fileSize, r.reason))
                return r;
            return readBmpRuns(fd, fileSize, target);
        }
        dib = ReadWithDevil(file.get(), fileSize, path, IL_TYPE_UNKNOWN, r.reason, checkedDamage,
                            &devilRan);
        break;
    }
    // Inks FreeImage left as they were: libtiff turns them into light. Kinds FreeImage misreads
    // go there too, before it reads them; a failure there ends the decoder, as FreeImage's would.
    if (toLibtiff ||
        (dib && format == FIF_TIFF && mayHoldInks(dib.get()) && TiffHoldsInks(fd, fileSize))) {
        dib.reset();
        const TiffRead t = ReadTiffWithLibtiff(fd, fileSize, target);
        DecodeResult direct = fromDirect(t.ok, t.width, t.height, t.bpp, t.reason, t.damage);
        direct.libraryFailed = toLibtiff && !t.ok;
        return direct;
    }
    if (!dib && r.reason.empty() && route.reader != Reader::DevIL) {
        // FreeImage failed on the file. A library that failed may have damaged the decoder for
        // later pictures, so it ends after this answer whatever the second reader makes of it.
        const std::string first =
            LoadReason(FreeImageLastError().empty() ? std::string("The file could not be read")
                                                    : "FreeImage: " + FreeImageLastError());
        log.clear();
        DecodeResult second;
        bool tried = true;
        if (format == FIF_TIFF) {
            const TiffRead t = ReadTiffWithLibtiff(fd, fileSize, target);
            second = fromDirect(t.ok, t.width, t.height, t.bpp, t.reason, t.damage);
        } else if (format == FIF_BMP && secondBmpReader) {
            second = readBmpSecond(fd, fileSize, target);
        } else if (format == FIF_TARGA) {
            std::string why;
            devilRan = true;
            dib = ReadWithDevil(file.get(), fileSize, path, IL_TGA, why, checkedDamage);
            tried = false; // converted below, like any bitmap
        } else {
            tried = false;
        }
        if (tried) {
            second.libraryFailed = true;
            if (!second.ok) second.reason = first; // the first reader's word on the file
            return second;
        }
        if (!dib) {
            r.reason = first;
            r.libraryFailed = true;
            return r;
        }
        r.libraryFailed = true;
    }
    if (!dib) {
        r.libraryFailed = r.reason.empty() || devilRan;
        if (r.reason.empty())
            r.reason =
                LoadReason(FreeImageLastError().empty() ? std::string("The file could not be read")
                                                        : "FreeImage: " + FreeImageLastError());
        return r;
    }
    if (TooLarge(FreeImage_GetWidth(dib.get()), FreeImage_GetHeight(dib.get()), r.reason)) return r;
    r.bpp = int32_t(FreeImage_GetBPP(dib.get()));
    r.damage = log.damage();
    if (r.damage.empty()) r.damage = checkedDamage;
    uint8_t* pixels = nullptr;
    r.ok = FreeImage_ConvertToBgr0(dib.get(), [&](int32_t width, int32_t height) {
        r.width = width;
        r.height = height;
        pixels = target(width, height);
        return pixels;
    });
    if (!r.ok) {
        r.width = r.height = r.bpp = 0;
        r.damage.clear();
        r.reason = FreeImageLastError();
    } else if (format == FIF_TIFF && !r.damage.empty() && pixels) {
        // FreeImage repeats the last strip it read where the file does not hold one.
        r.damage = TiffDamage(fd, fileSize, pixels, r.width, r.height, r.damage);
    }
    return r;
}

} // namespace tl
