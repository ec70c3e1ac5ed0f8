/*
 * Decodes a JPEG XR file held in memory with jxrlib into the caller's storage at four bytes a
 * pixel, top row first. ReadJpegXr checks the file's first bytes, opens a memory stream and a
 * decoder over them, and bounds the declared size. It then tries converters toward the formats of
 * kOutputs in order until one accepts the source format. That converter copies the whole picture
 * into a scratch buffer of padded rows, and toBgr0 rewrites each row into the target. Decoder
 * holds the three jxrlib objects and releases them on every return.
 */
#include "engine/image_io/readers/jxr_read.h"

#include "engine/image_io/readers/header_check.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// jxrlib's headers are C, and define names of their own (Bool, TRUE, Call ...): last.
extern "C" {
#include <JXRGlue.h>
}

namespace tl {

namespace {

// Frees the jxrlib objects in reverse of their creation whenever ReadJpegXr returns, so early
// refusals need no cleanup of their own.
struct Decoder {
    PKImageDecode* decoder = nullptr;
    PKFormatConverter* converter = nullptr;
    WMPStream* stream = nullptr;
    ~Decoder() {
        if (converter) converter->Release(&converter);
        if (decoder) decoder->Release(&decoder);
        if (stream) stream->Close(&stream);
    }
};

// libraryFailed marks a failure jxrlib reported while parsing the header or decoding the data, as
// opposed to a refusal decided here for memory, the cap or the format.
DecodeResult refused(std::string reason, bool libraryFailed = false) {
    DecodeResult r;
    r.reason = std::move(reason);
    r.libraryFailed = libraryFailed;
    return r;
}

// What jxrlib's converters make, and how each becomes blue, green, red and 0.
enum class Layout { Bgr, Rgb, Bgrx, Rgba, Grey };

struct Output {
    const PKPixelFormatGUID* format;
    Layout layout;
    size_t bytes;
};

// The formats read as they are, then those jxrlib converts others to (every converter of its
// table ends in one of the last three).
constexpr Output kOutputs[] = {
    {&GUID_PKPixelFormat24bppBGR, Layout::Bgr, 3},   {&GUID_PKPixelFormat32bppBGR, Layout::Bgrx, 4},
    {&GUID_PKPixelFormat32bppBGRA, Layout::Bgrx, 4}, {&GUID_PKPixelFormat24bppRGB, Layout::Rgb, 3},
    {&GUID_PKPixelFormat32bppRGBA, Layout::Rgba, 4}, {&GUID_PKPixelFormat8bppGray, Layout::Grey, 1},
};

// Writes width pixels of four bytes each with d[3] set to 0, while s advances by the layout's size
// of 3, 4 or 1; a Grey row of 5 pixels reads 5 bytes and writes 20.
void toBgr0(const uint8_t* s, uint8_t* d, int32_t width, Layout layout) {
    for (int32_t x = 0; x < width; ++x, d += 4) {
        switch (layout) {
        case Layout::Bgr:
            d[0] = s[0], d[1] = s[1], d[2] = s[2], s += 3;
            break;
        case Layout::Rgb:
            d[0] = s[2], d[1] = s[1], d[2] = s[0], s += 3;
            break;
        case Layout::Bgrx:
            d[0] = s[0], d[1] = s[1], d[2] = s[2], s += 4;
            break;
        case Layout::Rgba:
            d[0] = s[2], d[1] = s[1], d[2] = s[0], s += 4;
            break;
        case Layout::Grey:
            d[0] = d[1] = d[2] = s[0], s += 1;
            break;
        }
        d[3] = 0;
    }
}

} // namespace

DecodeResult ReadJpegXr(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    Decoder j;
    if (size < 4 || bytes[0] != 'I' || bytes[1] != 'I' || bytes[2] != 0xBC)
        return refused(LoadReason("The file is not a JPEG XR file"));
    // The memory stream only reads what it is given.
    if (Failed(CreateWS_Memory(&j.stream, const_cast<uint8_t*>(bytes), size)) ||
        Failed(PKImageDecode_Create_WMP(&j.decoder)))
        return refused(LoadReason("Not enough memory to read the JPEG XR file"));
    if (Failed(j.decoder->Initialize(j.decoder, j.stream)))
        return refused(LoadReason("The JPEG XR file's header cannot be read"), true);
    I32 w = 0, h = 0;
    j.decoder->GetSize(j.decoder, &w, &h);
    std::string reason;
    if (w <= 0 || h <= 0) return refused(LoadReason("The JPEG XR file declares no picture"));
    if (TooLarge(w, h, reason)) return refused(reason);
    PKPixelFormatGUID source;
    j.decoder->GetPixelFormat(j.decoder, &source);
    PKPixelInfo info;
    info.pGUIDPixFmt = &source;
    // A format missing from jxrlib's table, or one with no bits per unit, is refused before any
    // converter is tried, since the row size below is derived from cbitUnit.
    if (Failed(PixelFormatLookup(&info, LOOKUP_FORWARD)) || info.cbitUnit == 0)
        return refused(LoadReason("The JPEG XR picture's pixel format is not read"));
    // The decoder writes the source's pixels, which the converter then turns in place.
    const Output* output = nullptr;
    // The first converter that initializes wins, so a source already in a listed format is kept as
    // it is; each one that fails is released before the next is created.
    for (const Output& o : kOutputs) {
        if (Failed(PKCodecFactory_CreateFormatConverter(&j.converter)))
            return refused(LoadReason("Not enough memory to read the JPEG XR file"));
        if (!Failed(j.converter->Initialize(j.converter, j.decoder, nullptr, *o.format))) {
            output = &o;
            break;
        }
        j.converter->Release(&j.converter);
    }
    if (!output) return refused(LoadReason("The JPEG XR picture's pixel format is not read"));
    const size_t width = size_t(w), height = size_t(h);
    // Each pixel needs the larger of the source and output sizes because the conversion happens in
    // place, so a 48-bit source turned into 24-bit BGR takes 6 bytes. Rows are padded to a
    // multiple of 128 bytes, so 100 pixels at 4 bytes take 512.
    const size_t unit = std::max<size_t>((info.cbitUnit + 7) / 8, output->bytes);
    const size_t stride = (width * unit + 127) / 128 * 128;
    std::vector<uint8_t> rows;
    try {
        rows.resize(stride * height);
    } catch (const std::bad_alloc&) {
        return refused(LoadReason("Not enough memory to decode the JPEG XR picture"));
    }
    const PKRect all{0, 0, w, h};
    if (Failed(j.converter->Copy(j.converter, &all, rows.data(), U32(stride))))
        return refused(LoadReason("The JPEG XR picture's data is damaged"), true);
    // The target's storage is requested only after the decode has succeeded, so a damaged file
    // takes none.
    uint8_t* out = target(w, h);
    if (!out)
        return refused(LoadReason("Not enough memory for a picture of " + std::to_string(w) +
                                  " x " + std::to_string(h) + " pixels"));
    for (size_t y = 0; y < height; ++y)
        toBgr0(rows.data() + y * stride, out + y * width * 4, w, output->layout);
    DecodeResult r;
    r.ok = true;
    r.width = w;
    r.height = h;
    // The depth reported is the file's own: 32 with alpha, 8 for one channel, otherwise 24,
    // whatever layout was written.
    r.bpp = (info.grBit & PK_pixfmtHasAlpha) ? 32 : info.cChannel == 1 ? 8 : 24; // the file's
    return r;
}

} // namespace tl
