#include "engine/image_io/readers/devil_read.h"

#include "engine/image_io/devil_image.h"
#include "engine/image_io/readers/format_table.h"
#include "engine/image_io/readers/formats/formats.h"

#include <IL/ilu.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace tl {

namespace {

// DevIL opens files by name; while a DevilInput lives, every open it makes hands out our file.
FileReader* devilInput = nullptr;
// Bytes DevIL may still read. A reader reads a file about once; some of DevIL's walk a file's
// chunks for ever when a chunk's length leads back (an ICNS chunk of length 0), so after many
// times the file's size the file reads as ended.
uint64_t devilReadsLeft = 0;
bool devilSpent(uint64_t bytes) {
    if (bytes > devilReadsLeft) {
        devilReadsLeft = 0;
        return true;
    }
    devilReadsLeft -= bytes;
    return false;
}

FileReader& fileOf(ILHANDLE h) {
    return *static_cast<FileReader*>(h);
}

ILHANDLE ILAPIENTRY devilOpen(ILconst_string) {
    if (!devilInput || !devilInput->seek(0, SEEK_SET)) return nullptr;
    return devilInput;
}
void ILAPIENTRY devilClose(ILHANDLE) {}
// At the end once the position reaches the size, as DevIL's own files behave.
ILboolean ILAPIENTRY devilEof(ILHANDLE h) {
    return devilReadsLeft == 0 || fileOf(h).tell() >= fileOf(h).size() ? IL_TRUE : IL_FALSE;
}
ILint ILAPIENTRY devilGetc(ILHANDLE h) {
    return devilSpent(1) ? EOF : fileOf(h).get();
}
ILint ILAPIENTRY devilRead(void* buffer, ILuint size, ILuint count, ILHANDLE h) {
    if (size == 0 || devilSpent(uint64_t(size) * count)) return 0;
    return ILint(fileOf(h).read(buffer, size_t(size) * count) / size);
}
ILint ILAPIENTRY devilSeek(ILHANDLE h, ILint offset, ILint origin) {
    return fileOf(h).seek(offset, origin) ? 0 : -1;
}
ILint ILAPIENTRY devilTell(ILHANDLE h) {
    return ILint(fileOf(h).tell());
}

std::string devilError() {
    const ILenum e = ilGetError();
    while (ilGetError() != IL_NO_ERROR) {
    }
    const char* text = e == IL_NO_ERROR ? nullptr : iluErrorString(e);
    return text ? text : "the file could not be read";
}

// The reader DevIL will use: by the name's extension, else by the content, as ilLoadImage
// chooses.
ILenum readerOf(const std::string& name) {
    const ILenum byName = ilTypeFromExt(name.c_str());
    return byName != IL_TYPE_UNKNOWN ? byName : ilDetermineType(name.c_str());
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
bool toEightBits(std::string& reason) {
    const ILint type = ilGetInteger(IL_IMAGE_TYPE);
    if (type == IL_UNSIGNED_BYTE || type == IL_BYTE) return true;
    if (!describedAsHeld()) {
        reason = LoadReason("DevIL read the picture otherwise than it describes it");
        return false;
    }
    if (ilConvertImage(ILenum(ilGetInteger(IL_IMAGE_FORMAT)), IL_UNSIGNED_BYTE)) return true;
    reason = LoadReason("DevIL could not convert the picture: " + devilError());
    return false;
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
        return KeepLeadingBytes(1, 2);
    return true;
}

// DevIL's reading of the file with its reader of `type` (unknown: the one it picks by the name),
// of the format `format`, whose check found `needs`.
Picture load(Decode& d, ILenum type, const Format* format, const FormatNeeds& needs) {
    Picture p;
    std::string& reason = p.result.reason;
    const DevilImage image;
    const std::string name = d.devilName();
    const ILboolean loaded =
        type != IL_TYPE_UNKNOWN ? ilLoad(type, name.c_str()) : ilLoadImage(name.c_str());
    if (!loaded) {
        reason = LoadReason("DevIL: " + devilError());
        return p;
    }
    const int64_t width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
    if (TooLarge(width, height, reason)) return p;
    // What was checked is what DevIL read, unless the checks said nothing of this picture. A
    // surface's slices count as rows there, as they do for the cap (other readers use the depth
    // otherwise: the Silicon Graphics one for two bytes a sample).
    const int64_t rows = format && format->devil == IL_DDS
                             ? height * std::max<int64_t>(1, ilGetInteger(IL_IMAGE_DEPTH))
                             : height;
    if (needs.width > 0 && (needs.width != width || needs.height != rows)) {
        reason =
            LoadReason("DevIL read the header otherwise than its check (" + std::to_string(width) +
                       " x " + std::to_string(rows) + " against " + std::to_string(needs.width) +
                       " x " + std::to_string(needs.height) + " pixels)");
        return p;
    }
    if (format && format->devilFixUp && !format->devilFixUp(d)) {
        reason = LoadReason("DevIL could not convert the picture: " + devilError());
        return p;
    }
    if (!toEightBits(reason)) return p;
    if (!toBmpLayout()) {
        reason = LoadReason("DevIL could not convert the picture: " + devilError());
        return p;
    }
    const ILuint size = ilSaveL(IL_BMP, nullptr, 0);
    std::vector<uint8_t> bmp;
    if (size > 0) {
        bmp.resize(size);
        bmp.resize(ilSaveL(IL_BMP, bmp.data(), size));
    }
    if (bmp.empty()) {
        reason = LoadReason("DevIL could not convert the picture: " + devilError());
        return p;
    }
    FIMEMORY* memory = FreeImage_OpenMemory(bmp.data(), DWORD(bmp.size()));
    p.bitmap.reset(memory ? FreeImage_LoadFromMemory(FIF_BMP, memory, 0) : nullptr);
    if (memory) FreeImage_CloseMemory(memory);
    p.damage = needs.damage;
    return p;
}

} // namespace

bool KeepLeadingBytes(ILint channels, ILint stride) {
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

DevilInput::DevilInput(FileReader& file) {
    devilInput = &file;
    devilReadsLeft = file.size() * 16 + (uint64_t(1) << 20);
    ilSetRead(devilOpen, devilClose, devilEof, devilGetc, devilRead, devilSeek, devilTell);
}

DevilInput::~DevilInput() {
    ilResetRead();
    devilInput = nullptr;
}

void ByDevil(Decode& d, const Format&) {
    if (ilTypeFromExt(d.devilName().c_str()) == IL_TYPE_UNKNOWN &&
        (BmpRunsByContent(d) || SunRasterByContent(d)))
        return;
    PlanDevil(d, IL_TYPE_UNKNOWN);
}

void PlanDevil(Decode& d, ILenum type) {
    InitDevil();
    d.devilInput = std::make_unique<DevilInput>(d.file);
    d.by = ReadBy::Devil;
    d.devilType = type;
    const bool byContent =
        type == IL_TYPE_UNKNOWN && ilTypeFromExt(d.devilName().c_str()) == IL_TYPE_UNKNOWN;
    const ILenum reader = type != IL_TYPE_UNKNOWN ? type : readerOf(d.devilName());
    // DevIL refuses a file whose kind it tells neither by name nor by content, unread: refused
    // here, it does not end the decoder.
    if (reader == IL_TYPE_UNKNOWN)
        return d.refuse(LoadReason("DevIL: no reader of DevIL's knows the file's content"));
    d.format = FormatOfDevil(reader);
    if (!d.format) d.formatName = "DevIL's reader " + std::to_string(reader);
    if (d.format && d.format->devilCheck) d.bound(d.format->devilCheck);
    if (byContent && !d.outcome && !(d.format && d.format->devilCheck)) d.refuseUnchecked("DevIL");
}

Picture ReadDevil(Decode& d) {
    return load(d, d.devilType, d.format, d.needs);
}

Picture ReadWithDevil(Decode& d, ILenum type) {
    InitDevil();
    const DevilInput input(d.file);
    const Format* format = FormatOfDevil(type);
    FormatNeeds needs;
    if (format && format->devilCheck) needs = CheckHeader(format->devilCheck, d.fd, d.size);
    Picture p;
    if (RefusedByHeader(needs, d.size, p.result.reason)) return p;
    return load(d, type, format, needs);
}

} // namespace tl
