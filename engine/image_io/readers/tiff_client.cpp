/*
 * Gives libtiff a read-only client over a descriptor that is already open. Each read goes through
 * readAt at a position the source keeps itself: seeks move that position and reads advance it.
 * Writes fail, mapping is refused so libtiff reads instead, and closing leaves the descriptor
 * open. The first error libtiff reports is kept in the source, and warnings are dropped.
 * OpenTiffSource wires these callbacks and a memory cap in through open options, which it frees
 * once the open returns.
 */
#include "engine/image_io/readers/tiff_client.h"

#include "engine/image_io/readers/reader_contract.h"
#include "platform/core/file_io.h"

#include <cstdarg>
#include <cstdio>

namespace tl {

namespace {

tmsize_t readProc(thandle_t h, void* buffer, tmsize_t n) {
    auto* s = static_cast<TiffSource*>(h);
    if (n < 0) return -1;
    const size_t done = readAt(s->fd, buffer, size_t(n), s->at);
    // Advances only by the bytes actually read, so a short read at the file's end reports fewer
    // bytes to libtiff.
    s->at += done;
    return tmsize_t(done);
}
tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return -1;
}
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<TiffSource*>(h);
    const uint64_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->size : 0;
    s->at = base + offset;
    return s->at;
}
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return static_cast<TiffSource*>(h)->size;
}
int noMap(thandle_t, void**, toff_t*) {
    return 0;
}
void noUnmap(thandle_t, void*, toff_t) {}

int keepError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* s = static_cast<TiffSource*>(user);
    // Later errors are not formatted, so the message kept is the first libtiff gave for this file.
    if (!s->firstError.empty()) return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    s->firstError = (module && *module ? std::string(module) + ": " : std::string()) + text;
    return 1;
}
int dropWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

} // namespace

TiffHandle OpenTiffSource(TiffSource& source, const char* name) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, &source);
    // One allocation may take the largest picture at four bytes a pixel plus 1 MiB: 2^28 x 4 = 1
    // GiB, then 1,049,600 KiB in all.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxLoadPixels) * 4 + (1 << 20));
    TIFF* t = TIFFClientOpenExt(name, "r", &source, readProc, writeProc, seekProc, closeProc,
                                sizeProc, noMap, noUnmap, options);
    TIFFOpenOptionsFree(options);
    return TiffHandle(t);
}

} // namespace tl
