#include "engine/image_io/readers/devil_read.h"

#include "engine/image_io/devil_image.h"
#include "engine/image_io/readers/format_size_check.h"
#include "platform/core/file_io.h"

#include <IL/ilu.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace tl {

namespace {

// DevIL opens files by name; while a load runs, every open it makes hands out the file we
// checked instead, so it reads neither a file swapped in since nor anything but a regular file.
FILE* devilInput = nullptr;
// Bytes DevIL may still read. A reader reads a file about once; some of DevIL's walk a file's
// chunks for ever when a chunk's length leads back (an ICNS chunk of length 0), so after many
// times the file's size the file reads as ended.
uint64_t devilReadsLeft = 0;
// The size of the file as it was checked: DevIL asks whether the file has ended before almost
// every read, so it is not asked of the system each time.
uint64_t devilInputSize = 0;

bool devilSpent(uint64_t bytes) {
    if (bytes > devilReadsLeft) {
        devilReadsLeft = 0;
        return true;
    }
    devilReadsLeft -= bytes;
    return false;
}

ILHANDLE ILAPIENTRY devilOpen(ILconst_string) {
    if (!devilInput || std::fseek(devilInput, 0, SEEK_SET) != 0) return nullptr;
    return devilInput;
}
void ILAPIENTRY devilClose(ILHANDLE) {}
// At the end once the position reaches the size, as DevIL's own files behave.
ILboolean ILAPIENTRY devilEof(ILHANDLE h) {
    const long at = std::ftell(static_cast<FILE*>(h));
    return devilReadsLeft == 0 || at < 0 || uint64_t(at) >= devilInputSize ? IL_TRUE : IL_FALSE;
}
ILint ILAPIENTRY devilGetc(ILHANDLE h) {
    return devilSpent(1) ? EOF : std::fgetc(static_cast<FILE*>(h));
}
ILint ILAPIENTRY devilRead(void* buffer, ILuint size, ILuint count, ILHANDLE h) {
    return devilSpent(uint64_t(size) * count)
               ? 0
               : ILint(std::fread(buffer, size, count, static_cast<FILE*>(h)));
}
ILint ILAPIENTRY devilSeek(ILHANDLE h, ILint offset, ILint origin) {
    return std::fseek(static_cast<FILE*>(h), offset, origin);
}
ILint ILAPIENTRY devilTell(ILHANDLE h) {
    return ILint(std::ftell(static_cast<FILE*>(h)));
}

class DevilInput {
public:
    DevilInput(FILE* f, uint64_t fileSize) {
        devilInput = f;
        devilInputSize = fileSize;
        devilReadsLeft = fileSize * 16 + (uint64_t(1) << 20);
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

// The reader DevIL will use: by the path's extension, else by the content, as ilLoadImage
// chooses.
ILenum readerOf(const std::string& path) {
    const ILenum byName = ilTypeFromExt(path.c_str());
    return byName != IL_TYPE_UNKNOWN ? byName : ilDetermineType(path.c_str());
}

// What the file's header says, for the readers whose header we read: DevIL's own formats, and
// the formats that DevIL recognises by content whose files FreeImage's formats share.
FormatNeeds needsOf(ILenum type, int fd, uint64_t fileSize) {
    switch (type) {
    case IL_SGI:
        return ReadSgiNeeds(fd, fileSize);
    case IL_DDS:
        return ReadDdsNeeds(fd, fileSize);
    case IL_PIX:
        return ReadAliasPixNeeds(fd, fileSize);
    case IL_WAL:
        return ReadQuakeTextureNeeds(fd, fileSize);
    case IL_BMP:
        return ReadFormatNeeds(FIF_BMP, fd, fileSize);
    case IL_TGA:
        return ReadFormatNeeds(FIF_TARGA, fd, fileSize);
    case IL_PCX:
        return ReadFormatNeeds(FIF_PCX, fd, fileSize);
    case IL_PSD:
        return ReadFormatNeeds(FIF_PSD, fd, fileSize);
    case IL_PNM:
        return ReadDevilPnmNeeds(fd, fileSize); // P1 to P6 alike
    case IL_SUN:
        return ReadFormatNeeds(FIF_RAS, fd, fileSize);
    case IL_ILBM:
        return ReadFormatNeeds(FIF_IFF, fd, fileSize);
    case IL_CUT:
        return ReadFormatNeeds(FIF_CUT, fd, fileSize);
    case IL_PNG:
        return ReadFormatNeeds(FIF_PNG, fd, fileSize);
    case IL_JPG:
        return ReadFormatNeeds(FIF_JPEG, fd, fileSize);
    case IL_HDR:
        return ReadFormatNeeds(FIF_HDR, fd, fileSize);
    case IL_XPM:
        return ReadFormatNeeds(FIF_XPM, fd, fileSize);
    case IL_VTF:
        return ReadValveTextureNeeds(fd, fileSize);
    case IL_GIF: {
        // DevIL gives the size of the logical screen, which the check does not read.
        FormatNeeds needs = ReadFormatNeeds(FIF_GIF, fd, fileSize);
        needs.width = needs.height = 0;
        return needs;
    }
    default:
        return {};
    }
}

// A new 8-bit image of `channels` channels made of the first `channels` bytes of every
// `stride` bytes of the picture's data: what two of DevIL's readers leave behind a format that
// says otherwise.
bool keepLeadingBytes(ILint channels, ILint stride) {
    const ILint w = ilGetInteger(IL_IMAGE_WIDTH), h = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT), origin = ilGetInteger(IL_IMAGE_ORIGIN);
    const ILubyte* data = ilGetData();
    if (!data || w <= 0 || h <= 0 || channels <= 0 || channels > 4 || stride < channels)
        return false;
    const size_t pixels = size_t(w) * size_t(h);
    if (size_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) < pixels * size_t(stride)) return false;
    std::vector<ILubyte> kept(pixels * size_t(channels));
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(&kept[i * size_t(channels)], data + i * size_t(stride), size_t(channels));
    if (!ilTexImage(ILuint(w), ILuint(h), 1, ILubyte(channels), ILenum(format), IL_UNSIGNED_BYTE,
                    kept.data()))
        return false;
    // A new image starts at DevIL's default origin; the rows keep the order they were read in.
    if (ilGetInteger(IL_IMAGE_ORIGIN) != origin) iluFlipImage();
    return true;
}

// Bytes of a channel of DevIL's type, and channels of its format; 0 for one not known here.
ILint typeBytes(ILint type) {
    switch (type) {
    case IL_BYTE:
    case IL_UNSIGNED_BYTE:
        return 1;
    case IL_SHORT:
    case IL_UNSIGNED_SHORT:
    case IL_HALF:
        return 2;
    case IL_INT:
    case IL_UNSIGNED_INT:
    case IL_FLOAT:
        return 4;
    case IL_DOUBLE:
        return 8;
    default:
        return 0;
    }
}
ILint formatChannels(ILint format) {
    switch (format) {
    case IL_COLOUR_INDEX:
    case IL_LUMINANCE:
    case IL_ALPHA:
        return 1;
    case IL_LUMINANCE_ALPHA:
        return 2;
    case IL_RGB:
    case IL_BGR:
        return 3;
    case IL_RGBA:
    case IL_BGRA:
        return 4;
    default:
        return 0;
    }
}

// DevIL's conversion reads the picture by its type and format, and the room it makes by them:
// a picture whose bytes a pixel, bytes a channel or data disagree with those (a reader that
// marks an image one way and fills it another) would have it read past the data.
bool describedAsHeld() {
    const ILint type = ilGetInteger(IL_IMAGE_TYPE), format = ilGetInteger(IL_IMAGE_FORMAT);
    const ILint bpc = typeBytes(type), channels = formatChannels(format);
    if (bpc == 0 || channels == 0 || ilGetInteger(IL_IMAGE_BPC) != bpc ||
        ilGetInteger(IL_IMAGE_BPP) != bpc * channels)
        return false;
    const uint64_t pixels = uint64_t(std::max<ILint>(0, ilGetInteger(IL_IMAGE_WIDTH))) *
                            uint64_t(std::max<ILint>(0, ilGetInteger(IL_IMAGE_HEIGHT))) *
                            uint64_t(std::max<ILint>(1, ilGetInteger(IL_IMAGE_DEPTH)));
    return uint64_t(std::max<ILint>(0, ilGetInteger(IL_IMAGE_SIZE_OF_DATA))) >=
           pixels * uint64_t(bpc * channels);
}

// Brings the picture to 8 bits a channel, which DevIL's BMP writer needs: wider channels keep
// their high byte, as 16-bit pictures do everywhere in the loader.
bool toEightBits(ILenum reader, std::string& reason) {
    const ILint type = ilGetInteger(IL_IMAGE_TYPE);
    if (type == IL_UNSIGNED_BYTE || type == IL_BYTE) return true;
    // DevIL's reader of 16-bit Silicon Graphics pictures leaves each pixel as the channels' high
    // bytes followed by their low bytes (a depth of 2, one byte each, behind the 16-bit type),
    // which its own conversion misreads (a red picture, green and blue zero). The high bytes
    // are the picture at 8 bits a channel.
    if (reader == IL_SGI && type == IL_UNSIGNED_SHORT) {
        const ILint channels = ilGetInteger(IL_IMAGE_BPP);
        if (keepLeadingBytes(channels, 2 * channels)) return true;
        reason = LoadReason("DevIL could not convert the picture: " + devilError());
        return false;
    }
    if (!describedAsHeld()) {
        reason = LoadReason("DevIL read the picture otherwise than it describes it");
        return false;
    }
    if (ilConvertImage(ILenum(ilGetInteger(IL_IMAGE_FORMAT)), IL_UNSIGNED_BYTE)) return true;
    reason = LoadReason("DevIL could not convert the picture: " + devilError());
    return false;
}

// A binary PNM (P5 grey, P6 colour) whose samples are not bytes up to 255 is read here, to what
// FreeImage's reader of the same file gives: levels under the file's maximum, in 16 bits where
// it is over 255 (and then their top byte), else in 8. DevIL reads samples of two bytes into a
// picture of half their size that it calls 16-bit (its conversion then reads past it), and takes
// any lesser maximum for 255. A level over the maximum is the brightest. False where the file
// cannot be read.
bool pnmLevels(int fd, uint64_t fileSize) {
    DevilPnmHeader h;
    if (!ReadDevilPnmHeader(fd, fileSize, h) || (h.kind != 5 && h.kind != 6) || h.maxValue == 255 ||
        h.maxValue == 0)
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
        if (readAt(fd, row.data(), rowBytes, h.pixels + uint64_t(y) * rowBytes) != rowBytes)
            return false;
        for (size_t i = 0; i < samples; ++i)
            out[i] = level[wide ? size_t(row[2 * i]) << 8 | row[2 * i + 1] : row[i]];
    }
    return true;
}

// Grey with alpha becomes grey, which DevIL's BMP writer takes: given two bytes a pixel it
// writes them as one 16-bit colour pixel, the alpha read as colour and half the rows lost.
// Alpha is never kept. DevIL's Targa reader keeps grey with alpha so while it calls the picture
// plain grey: twice the bytes that grey needs tell.
bool toBmpLayout() {
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    if (format == IL_LUMINANCE_ALPHA) return ilConvertImage(IL_LUMINANCE, IL_UNSIGNED_BYTE);
    const size_t pixels = size_t(ilGetInteger(IL_IMAGE_WIDTH)) *
                          size_t(ilGetInteger(IL_IMAGE_HEIGHT)) *
                          size_t(std::max<ILint>(1, ilGetInteger(IL_IMAGE_DEPTH)));
    if (format == IL_LUMINANCE && size_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) == 2 * pixels)
        return keepLeadingBytes(1, 2);
    return true;
}

} // namespace

FiBitmap ReadWithDevil(FILE* file, uint64_t fileSize, const std::string& path, ILenum type,
                       std::string& reason, std::string& damage, bool* ran) {
    InitDevil();
    const DevilInput input(file, fileSize);
    const ILenum reader = type != IL_TYPE_UNKNOWN ? type : readerOf(path);
    // DevIL refuses a file whose kind it tells neither by name nor by content, unread: refused
    // here, it does not end the decoder.
    if (reader == IL_TYPE_UNKNOWN) {
        reason = LoadReason("DevIL: no reader of DevIL's knows the file's content");
        return nullptr;
    }
    FormatNeeds needs = needsOf(reader, fileno(file), fileSize);
    if (RefusedByHeader(needs, fileSize, reason)) return nullptr;
    if (ran) *ran = true;
    const DevilImage image;
    const ILboolean loaded =
        type != IL_TYPE_UNKNOWN ? ilLoad(type, path.c_str()) : ilLoadImage(path.c_str());
    if (!loaded) {
        reason = LoadReason("DevIL: " + devilError());
        return nullptr;
    }
    const int64_t width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
    if (TooLarge(width, height, reason)) return nullptr;
    // What was checked is what DevIL read, unless the checks said nothing of this picture. A
    // surface's slices count as rows there, as they do for the cap.
    const int64_t rows =
        reader == IL_DDS ? height * std::max<int64_t>(1, ilGetInteger(IL_IMAGE_DEPTH)) : height;
    if (needs.width > 0 && (needs.width != width || needs.height != rows)) {
        reason =
            LoadReason("DevIL read the header otherwise than its check (" + std::to_string(width) +
                       " x " + std::to_string(rows) + " against " + std::to_string(needs.width) +
                       " x " + std::to_string(needs.height) + " pixels)");
        return nullptr;
    }
    damage = std::move(needs.damage);
    if (reader == IL_PNM && !pnmLevels(fileno(file), fileSize)) {
        reason = LoadReason("DevIL could not convert the picture: " + devilError());
        return nullptr;
    }
    if (!toEightBits(reader, reason)) return nullptr;
    if (!toBmpLayout()) {
        reason = LoadReason("DevIL could not convert the picture: " + devilError());
        return nullptr;
    }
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

} // namespace tl
