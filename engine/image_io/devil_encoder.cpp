#include "engine/image_io/devil_encoder.h"

#include "engine/image_io/devil_image.h"

#include <IL/il.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace tl {
namespace {

struct OutputFormat {
    const char* extension;
    ILenum type;
    // The name DevIL is given: it is never opened (our open procedure ignores it), but some of
    // DevIL's writers pick a variant from its extension.
    const char* name;
};
constexpr OutputFormat kFormats[] = {
    {"bmp", IL_BMP, "picture.bmp"}, {"png", IL_PNG, "picture.png"}, {"tga", IL_TGA, "picture.tga"},
    {"tif", IL_TIF, "picture.tif"}, {"ppm", IL_PNM, "picture.ppm"}, {"pcx", IL_PCX, "picture.pcx"},
    {"psd", IL_PSD, "picture.psd"}, {"sgi", IL_SGI, "picture.sgi"},
};

const OutputFormat* formatOf(const std::string& extension) {
    for (const OutputFormat& f : kFormats)
        if (extension == f.extension) return &f;
    return nullptr;
}

// A growable buffer with a write position, as DevIL's writers expect of a file: they seek back
// to fill in sizes and offsets.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    bool failed = false;

    bool put(const void* data, size_t n) {
        if (failed) return false;
        // The library counts in ILint: a file past that cannot be told where it is.
        if (n > size_t(INT_MAX) - pos) {
            failed = true;
            return false;
        }
        try {
            if (pos + n > bytes.size()) bytes.resize(pos + n);
        } catch (const std::bad_alloc&) { // never into DevIL's C frames
            failed = true;
            return false;
        }
        if (n) std::memcpy(bytes.data() + pos, data, n);
        pos += n;
        return true;
    }
};

MemoryFile* gTarget = nullptr; // the file DevIL's open procedure hands out; saves are serial

ILHANDLE ILAPIENTRY openTarget(ILconst_string) {
    return gTarget;
}
void ILAPIENTRY closeTarget(ILHANDLE) {}
ILint ILAPIENTRY putByte(ILubyte c, ILHANDLE h) {
    return static_cast<MemoryFile*>(h)->put(&c, 1) ? ILint(c) : IL_EOF;
}
ILint ILAPIENTRY writeBlock(const void* data, ILuint size, ILuint count, ILHANDLE h) {
    auto* f = static_cast<MemoryFile*>(h);
    if (size != 0 && count > SIZE_MAX / size) {
        f->failed = true;
        return 0;
    }
    return f->put(data, size_t(size) * count) ? ILint(count) : 0;
}
ILint ILAPIENTRY seekTo(ILHANDLE h, ILint offset, ILint origin) {
    auto* f = static_cast<MemoryFile*>(h);
    const int64_t base = origin == IL_SEEK_SET   ? 0
                         : origin == IL_SEEK_CUR ? int64_t(f->pos)
                                                 : int64_t(f->bytes.size());
    const int64_t to = base + offset;
    if (to < 0 || to > INT_MAX) return -1;
    f->pos = size_t(to); // a write past the end fills the gap with zeros, as a file does
    return 0;
}
ILint ILAPIENTRY tellAt(ILHANDLE h) {
    return ILint(static_cast<MemoryFile*>(h)->pos);
}

// Routes DevIL's writes to the memory file while it lives.
class WriteToMemory {
public:
    explicit WriteToMemory(MemoryFile& file) {
        gTarget = &file;
        ilSetWrite(openTarget, closeTarget, putByte, seekTo, tellAt, writeBlock);
    }
    ~WriteToMemory() {
        ilResetWrite();
        gTarget = nullptr;
    }
    WriteToMemory(const WriteToMemory&) = delete;
    WriteToMemory& operator=(const WriteToMemory&) = delete;
};

} // namespace

bool IsDevilOutputExtension(const std::string& extension) {
    return formatOf(extension);
}

bool EncodeWithDevil(const Bitmap32& b, const std::string& extension, std::vector<uint8_t>& out,
                     std::string& reason) {
    const OutputFormat* format = formatOf(extension);
    if (!format) {
        reason = "The extension is not an output format";
        return false;
    }
    if (!b.holdsItsPixels()) {
        reason = "The picture holds no bitmap";
        return false;
    }
    const std::lock_guard inUse(DevilInUse());
    InitDevil();
    const DevilImage image;
    // DevIL's own buffer is filled directly: three bytes a pixel, rows bottom-up as DevIL keeps
    // them by default; no alpha is written.
    uint8_t* data =
        ilTexImage(ILuint(b.width), ILuint(b.height), 1, 3, IL_BGR, IL_UNSIGNED_BYTE, nullptr)
            ? ilGetData()
            : nullptr;
    if (!data) {
        reason = "DevIL could not take the picture";
        return false;
    }
    for (int32_t y = 0; y < b.height; ++y) {
        const uint8_t* src = b.row(y);
        uint8_t* dst = data + size_t(b.height - 1 - y) * size_t(b.width) * 3;
        for (int32_t x = 0; x < b.width; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    MemoryFile file;
    bool saved = false;
    {
        const WriteToMemory route(file);
        ilEnable(IL_FILE_OVERWRITE); // no test of the (never opened) name on the disk
        saved = ilSave(format->type, format->name) == IL_TRUE;
    }
    if (!saved || file.failed || file.bytes.empty()) {
        reason = file.failed ? "Not enough memory to encode the picture"
                             : "DevIL could not encode the picture";
        return false;
    }
    out = std::move(file.bytes);
    return true;
}

} // namespace tl
