#include "engine/image_io/image_decode.h"

#include "engine/image_io/devil_image.h"
#include "engine/image_io/format_size_check.h"
#include "engine/image_io/freeimage_bridge.h"

#include <IL/ilu.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

constexpr const char* kNotRegular = "Not a regular file";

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

// DevIL opens files by name; while a load runs, every open it makes hands out the file we
// checked instead, so it reads neither a file swapped in since nor anything but a regular file.
FILE* devilInput = nullptr;

ILHANDLE ILAPIENTRY devilOpen(ILconst_string) {
    if (!devilInput || std::fseek(devilInput, 0, SEEK_SET) != 0) return nullptr;
    return devilInput;
}
void ILAPIENTRY devilClose(ILHANDLE) {}
// At the end once the position reaches the size, as DevIL's own files behave.
ILboolean ILAPIENTRY devilEof(ILHANDLE h) {
    FILE* f = static_cast<FILE*>(h);
    struct stat st {};
    return fstat(fileno(f), &st) != 0 || std::ftell(f) >= st.st_size ? IL_TRUE : IL_FALSE;
}
ILint ILAPIENTRY devilGetc(ILHANDLE h) {
    return std::fgetc(static_cast<FILE*>(h));
}
ILint ILAPIENTRY devilRead(void* buffer, ILuint size, ILuint count, ILHANDLE h) {
    return ILint(std::fread(buffer, size, count, static_cast<FILE*>(h)));
}
ILint ILAPIENTRY devilSeek(ILHANDLE h, ILint offset, ILint origin) {
    return std::fseek(static_cast<FILE*>(h), offset, origin);
}
ILint ILAPIENTRY devilTell(ILHANDLE h) {
    return ILint(std::ftell(static_cast<FILE*>(h)));
}

class DevilInput {
public:
    explicit DevilInput(FILE* f) {
        devilInput = f;
        ilSetRead(devilOpen, devilClose, devilEof, devilGetc, devilRead, devilSeek, devilTell);
    }
    ~DevilInput() {
        ilResetRead();
        devilInput = nullptr;
    }
    DevilInput(const DevilInput&) = delete;
    DevilInput& operator=(const DevilInput&) = delete;
};

std::string devilError() {
    const ILenum e = ilGetError();
    while (ilGetError() != IL_NO_ERROR) {
    }
    const char* text = e == IL_NO_ERROR ? nullptr : iluErrorString(e);
    return text ? text : "the file could not be read";
}

// True, with the reason, for a picture over the cap. Header sizes reach 2^32 each, so the
// product is never formed.
bool tooLarge(int64_t width, int64_t height, std::string& reason) {
    if (width <= 0 || height <= 0 || width <= kMaxLoadPixels / height) return false;
    reason = LoadReason("The picture is too large (" + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels)");
    return true;
}

// DevIL decodes; the picture then goes through a BMP made in memory, which FreeImage reads, so
// the depth reported is the one DevIL's BMP writer chose.
FiBitmap readWithDevil(FILE* file, const std::string& path, std::string& reason) {
    InitDevil();
    const DevilInput input(file);
    const DevilImage image;
    if (!ilLoadImage(path.c_str())) {
        reason = LoadReason("DevIL: " + devilError());
        return nullptr;
    }
    if (tooLarge(ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT), reason))
        return nullptr;
    const ILuint size = ilSaveL(IL_BMP, nullptr, 0);
    std::vector<uint8_t> bmp;
    if (size > 0) {
        bmp.resize(size);
        bmp.resize(ilSaveL(IL_BMP, bmp.data(), size));
    }
    if (bmp.empty()) {
        reason = LoadReason("DevIL could not convert the picture: " + devilError());
        return nullptr;
    }
    FIMEMORY* memory = FreeImage_OpenMemory(bmp.data(), DWORD(bmp.size()));
    FiBitmap dib(memory ? FreeImage_LoadFromMemory(FIF_BMP, memory, 0) : nullptr);
    if (memory) FreeImage_CloseMemory(memory);
    return dib;
}

// A FreeImage format: what the header says, read without the library (a picture over the cap,
// a file shorter than its pixels), then the picture's size as the library reads it from the
// header alone where it can, then the pixels.
FiBitmap readWithFreeImage(FREE_IMAGE_FORMAT format, int flags, FILE* file, uint64_t fileSize,
                           std::string& reason) {
    const FormatNeeds needs = ReadFormatNeeds(format, fileno(file), fileSize);
    if (tooLarge(needs.width, needs.height, reason)) return nullptr;
    if (needs.bytes == kNeverEnough) {
        reason = LoadReason("The file does not hold what its format needs");
        return nullptr;
    }
    if (fileSize < needs.bytes) {
        reason =
            LoadReason("The file is shorter than its format needs (" + std::to_string(fileSize) +
                       " of at least " + std::to_string(needs.bytes) + " bytes)");
        return nullptr;
    }
    FreeImageIO io = fileIo();
    if (FreeImage_FIFSupportsNoPixels(format)) {
        const FiBitmap header(
            FreeImage_LoadFromHandle(format, &io, file, flags | FIF_LOAD_NOPIXELS));
        if (header &&
            tooLarge(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()), reason))
            return nullptr;
        if (std::fseek(file, 0, SEEK_SET) != 0) return nullptr;
    }
    return FiBitmap(FreeImage_LoadFromHandle(format, &io, file, flags));
}

// Opens the path as a regular file only: a FIFO or a device is never read (opening without
// blocking, so a FIFO with no writer cannot hold us).
FilePtr openRegular(const std::string& path, uint64_t& size, std::string& reason) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = unopenable(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        reason = LoadReason(kNotRegular);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        reason = unopenable(errno);
        close(fd);
        return nullptr;
    }
    size = uint64_t(st.st_size);
    return FilePtr(f);
}

} // namespace

std::string LoadReason(const std::string& what) {
    return "[LoadImageFile] " + what;
}

std::string LoadRefusal(const std::string& path, const std::string& extension) {
    if (!FindImageRoute(extension)) return LoadReason("No reader takes the extension");
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return unopenable(errno);
    if (!S_ISREG(st.st_mode)) return LoadReason(kNotRegular);
    return {};
}

DecodeResult DecodeImageFile(const ImageRoute& route, const std::string& path,
                             const PixelTarget& target) {
    InitFreeImage();
    FreeImageLastError().clear();
    DecodeResult r;
    uint64_t fileSize = 0;
    const FilePtr file = openRegular(path, fileSize, r.reason);
    if (!file) return r;
    FiBitmap dib;
    switch (route.reader) {
    case Reader::FreeImage:
        dib = readWithFreeImage(route.format, route.flags, file.get(), fileSize, r.reason);
        break;
    case Reader::Jng: {
        FreeImageIO io = fileIo();
        const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&io, file.get(), 16);
        if (format != FIF_UNKNOWN && std::fseek(file.get(), 0, SEEK_SET) == 0)
            dib = readWithFreeImage(format, 0, file.get(), fileSize, r.reason);
        break;
    }
    case Reader::DevIL:
        dib = readWithDevil(file.get(), path, r.reason);
        break;
    }
    if (!dib) {
        r.libraryFailed = r.reason.empty() || route.reader == Reader::DevIL;
        if (r.reason.empty())
            r.reason =
                LoadReason(FreeImageLastError().empty() ? std::string("The file could not be read")
                                                        : "FreeImage: " + FreeImageLastError());
        return r;
    }
    if (tooLarge(FreeImage_GetWidth(dib.get()), FreeImage_GetHeight(dib.get()), r.reason)) return r;
    r.bpp = int32_t(FreeImage_GetBPP(dib.get()));
    r.ok = FreeImage_ConvertToBgr0(dib.get(), [&](int32_t width, int32_t height) {
        r.width = width;
        r.height = height;
        return target(width, height);
    });
    if (!r.ok) {
        r.width = r.height = r.bpp = 0;
        r.reason = FreeImageLastError();
    }
    return r;
}

} // namespace tl
