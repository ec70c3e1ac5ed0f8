/*
 * Encodes a picture as a GIF file in memory. It checks the depth and the size, then lays the
 * bitmap out as 24-bit FreeImage rows and reduces them with Wu's quantizer to 2^depth colours. The
 * palette becomes a giflib colour map, and the rows are streamed top-down through appendBytes into
 * a local vector. The caller's `out` is filled only when the whole file has been written and
 * closed.
 */
#include "engine/image_io/gif_writer.h"

#include "engine/image_io/freeimage_bridge.h"

#include <gif_lib.h>
#include <memory>
#include <new>
#include <vector>

namespace tl {

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        if (gif) EGifCloseFile(gif, &error);
    }
};
struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// giflib's output procedure: appends to the vector behind UserData. A failure is a short count,
// which giflib reports as a write error; no exception crosses its C frames.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    // A count of 0 makes giflib report a write error, so the encode fails and `out` is left
    // untouched.
    if (!out || n < 0) return 0;
    try {
        out->insert(out->end(), bytes, bytes + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

} // namespace

bool GifWriter::EncodeGif(const Picture& picture, int32_t depth, std::vector<uint8_t>& out,
                          std::string& reason) {
    if (depth < 6 || depth > 8) {
        reason = "The colour depth must be 6, 7 or 8 bits";
        return false;
    }
    if (picture.kind != PictureKind::Bitmap || !picture.bitmap.holdsItsPixels()) {
        reason = "The picture holds no bitmap";
        return false;
    }
    const int w = int(picture.bitmap.width), h = int(picture.bitmap.height);
    // A GIF stores its width and height in 16-bit fields, so 65535 is the largest either can be.
    if (w > 0xFFFF || h > 0xFFFF) {
        reason = "The picture is too large for a GIF file";
        return false;
    }
    InitFreeImage();
    std::vector<uint8_t> rows; // the 24-bit picture quantized below
    const FiBitmap dib24 = FreeImage_DIB24_Over(picture.bitmap, rows);
    // Depth 6 gives 64 entries and depth 8 gives 256; the colour map is built with exactly this
    // many.
    const int colours = 1 << depth;
    const FiBitmap indexed(
        dib24 ? FreeImage_ColorQuantizeEx(dib24.get(), FIQ_WUQUANT, colours, 0, nullptr) : nullptr);
    const RGBQUAD* palette = indexed ? FreeImage_GetPalette(indexed.get()) : nullptr;
    if (!palette || FreeImage_GetBPP(indexed.get()) != 8) {
        reason = "The colours could not be reduced";
        return false;
    }
    std::vector<GifColorType> table(size_t(colours), GifColorType{0, 0, 0});
    for (int i = 0; i < colours; ++i)
        table[size_t(i)] = GifColorType{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
    const std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(colours, table.data()));
    std::vector<uint8_t> bytes;
    int error = 0;
    // `&bytes` becomes the handle's UserData, so every block giflib writes lands in `bytes`
    // through appendBytes.
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&bytes, appendBytes, &error));
    if (!map || !gif) {
        reason = "The GIF file could not be started";
        return false;
    }
    bool ok = EGifPutScreenDesc(gif.get(), w, h, depth, 0, map.get()) == GIF_OK &&
              EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_OK;
    // The library keeps rows bottom-up; GIF wants them top-down.
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; ok && y < h; ++y) {
        // When y is 0, this reads scanline h-1, the picture's top row.
        const BYTE* src = FreeImage_GetScanLine(indexed.get(), h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (src[x] >= colours) ok = false; // an index outside the table: refuse the file
            line[size_t(x)] = src[x];
        }
        ok = ok && EGifPutLine(gif.get(), line.data(), w) == GIF_OK;
    }
    // The handle is released before closing, so GifCloser cannot free it a second time. The close
    // writes the file's trailer, which is why its result decides success.
    const int closed = EGifCloseFile(gif.release(), &error);
    if (!ok || closed != GIF_OK) {
        reason = "The GIF file could not be encoded";
        return false;
    }
    out = std::move(bytes);
    return true;
}

} // namespace tl
