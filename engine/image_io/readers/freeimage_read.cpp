#include "engine/image_io/readers/freeimage_read.h"

#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/readers/devil_read.h"
#include "engine/image_io/readers/format_table.h"

#include <cstdio>

namespace tl {

namespace {

// FreeImage reads through these, from the file we were handed; the handle is its FileReader.
unsigned DLL_CALLCONV readProc(void* buffer, unsigned size, unsigned count, fi_handle h) {
    return size == 0
               ? 0
               : unsigned(static_cast<FileReader*>(h)->read(buffer, size_t(size) * count) / size);
}
unsigned DLL_CALLCONV writeProc(void*, unsigned, unsigned, fi_handle) {
    return 0;
}
int DLL_CALLCONV seekProc(fi_handle h, long offset, int origin) {
    return static_cast<FileReader*>(h)->seek(offset, origin) ? 0 : -1;
}
long DLL_CALLCONV tellProc(fi_handle h) {
    return long(static_cast<FileReader*>(h)->tell());
}

// How FreeImage is handed the file: as it is, or as the format's steps said.
FreeImageIO ioOf(Decode& d, fi_handle& handle) {
    if (d.exif) {
        handle = d.exif->handle();
        return d.exif->io();
    }
    FreeImageIO io = ReaderIo();
    if (d.readProc) io.read_proc = d.readProc;
    handle = &d.file;
    return io;
}

} // namespace

FreeImageIO ReaderIo() {
    FreeImageIO io{};
    io.read_proc = readProc;
    io.write_proc = writeProc;
    io.seek_proc = seekProc;
    io.tell_proc = tellProc;
    return io;
}

std::string FreeImageFailure() {
    return LoadReason(FreeImageLastError().empty() ? std::string("The file could not be read")
                                                   : "FreeImage: " + FreeImageLastError());
}

void ByFreeImage(Decode& d, const Format& format) {
    PlanFreeImage(d, &format, format.freeImage, format.flags);
}

void ByFreeImageDetection(Decode& d, const Format&) {
    FreeImageIO io = ReaderIo();
    const FREE_IMAGE_FORMAT type = FreeImage_GetFileTypeFromHandle(&io, &d.file, 16);
    if (type == FIF_UNKNOWN || !d.file.seek(0, SEEK_SET)) {
        // Counted as FreeImage failing on the file.
        DecodeResult r;
        r.reason = FreeImageFailure();
        r.libraryFailed = true;
        d.outcome = std::move(r);
        return;
    }
    // A format with a road of its own takes it, as under its own name: it keeps files from
    // FreeImage's readers where those are unsound (a run-length Targa cut short has FreeImage's
    // write past its bitmap). Any other is read as under its own name, but with FreeImage's
    // default flags.
    const Format* format = FormatOfFreeImage(type);
    if (format && format->road && format->road != ByFreeImage && format->road != ByDevil &&
        format->road != ByFreeImageDetection) {
        d.format = format;
        format->road(d, *format);
    } else {
        PlanFreeImage(d, format, type, 0);
    }
    // Under a name that says nothing of the kind, only a picture its header check bounds by what
    // its data can make is read: a lossless WebP declaring a huge picture is refused here, and
    // read only under its own name.
    if (!d.outcome && !(format && format->check && d.bounded)) d.refuseUnchecked("FreeImage");
}

void PlanFreeImage(Decode& d, const Format* format, FREE_IMAGE_FORMAT type, int flags) {
    d.format = format;
    if (!format) {
        const char* name = FreeImage_GetFormatFromFIF(type);
        d.formatName = name ? name : "";
    }
    d.by = ReadBy::FreeImage;
    d.freeImage = type;
    d.flags = flags;
    if (format && format->check && !d.bound(format->check)) return;
    if (format && format->prepare) {
        format->prepare(d);
        if (d.outcome || d.by != ReadBy::FreeImage) return;
    }
    if (!FreeImage_FIFSupportsNoPixels(type)) return;
    // The picture's size as FreeImage reads it from the header alone: a picture over the cap is
    // refused before FreeImage allocates it.
    fi_handle handle = nullptr;
    FreeImageIO io = ioOf(d, handle);
    const FiBitmap header(FreeImage_LoadFromHandle(type, &io, handle, flags | FIF_LOAD_NOPIXELS));
    if (header) {
        const int64_t width = FreeImage_GetWidth(header.get());
        const int64_t height = FreeImage_GetHeight(header.get());
        std::string reason;
        if (TooLarge(width, height, reason)) return d.refuse(std::move(reason));
        if (d.needs.width <= 0 || d.needs.height <= 0) {
            d.needs.width = width;
            d.needs.height = height;
        }
        if (d.needs.bpp <= 0) d.needs.bpp = int32_t(FreeImage_GetBPP(header.get()));
    }
    d.file.seek(0, SEEK_SET);
}

Picture ReadWithFreeImage(Decode& d) {
    fi_handle handle = nullptr;
    FreeImageIO io = ioOf(d, handle);
    Picture p;
    p.bitmap.reset(FreeImage_LoadFromHandle(d.freeImage, &io, handle, d.flags));
    p.damage = d.needs.damage;
    return p;
}

} // namespace tl
