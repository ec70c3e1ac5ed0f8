// TIFF: FreeImage reads it, behind libtiff's reading of its first header (tiff_read.*), which
// bounds it and hands libtiff's own reader the kinds FreeImage misreads. Inks FreeImage leaves as
// they are, and files FreeImage fails on, go to libtiff's reader too; strips and tiles the file
// does not hold, which FreeImage fills with the last one it read, are blacked out.
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/tiff_icc.h"
#include "engine/image_io/readers/tiff_read.h"

#include <string>

namespace tl {

namespace {

DecodeResult readWithLibtiff(Decode& d) {
    return FromDirect(ReadTiffWithLibtiff(d.fd, d.size, d.target));
}

// Four channels where a TIFF may hold inks: FreeImage turns stripped CMYK into RGB, but hands
// tiled CMYK over as it is, marked as RGB with alpha.
bool mayHoldInks(FIBITMAP* dib) {
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    return type == FIT_RGBA16 || (type == FIT_BITMAP && FreeImage_GetBPP(dib) == 32);
}

} // namespace

// libtiff's reading of the first directory: the picture, and a refusal with its reason (the
// check refuses by name rather than by a least size).
uint64_t TiffCheck(const walk::FileBytes& f, Declared& d) {
    const TiffHeader tiff = CheckTiffHeader(f.fd(), f.size());
    d = {tiff.width, tiff.height, tiff.bpp};
    d.bounded = tiff.read; // else the reader says what is wrong
    d.refusal = tiff.refusal;
    return 0;
}

void TiffPrepare(Decode& d) {
    // A failure there ends the decoder, as FreeImage's would.
    if (CheckTiffHeader(d.fd, d.size).libtiffReads) d.readDirect(ReadBy::Library, readWithLibtiff);
    // FreeImage copies an ICC profile after freeing it (tiff_icc.h).
    if (std::vector<uint64_t> icc = IccProfileTagBytes(d.fd, d.size); !icc.empty())
        d.exif.emplace(d.file, std::move(icc));
}

bool TiffFixUp(Decode& d, FIBITMAP* dib) {
    return mayHoldInks(dib) && TiffHoldsInks(d.fd, d.size);
}

void TiffFixPixels(Decode& d, uint8_t* pixels, int32_t width, int32_t height, std::string& damage) {
    damage = TiffDamage(d.fd, d.size, pixels, width, height, damage);
}

Picture TiffFallback(Decode& d) {
    Picture p;
    p.result = readWithLibtiff(d);
    return p;
}

} // namespace tl
