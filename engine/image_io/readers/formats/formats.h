#pragma once
// What each format's file gives the table (format_table.cpp): its header checks, its road where
// it has one of its own, and the steps around its readers. One block a file.
#include "engine/image_io/readers/format_table.h"

namespace tl {

// bmp.cpp: rows or runs; run-length files to our walk of the runs, version 4 and 5 headers and
// files of rows cut short to the second reader, the rest to FreeImage; the second reader where
// FreeImage fails.
uint64_t BmpCheck(const walk::FileBytes& f, Declared& d);
void BmpRoad(Decode& d, const Format& format);
Picture BmpFallback(Decode& d);
// A run-length BMP under a name DevIL picks no reader by: read by our walk of the runs, as on the
// BMP road. False, with nothing decided, for any other file.
bool BmpRunsByContent(Decode& d);

// targa.cpp: run-length files to our own reader, the rest to FreeImage, DevIL where it fails.
uint64_t TargaCheck(const walk::FileBytes& f, Declared& d);
void TargaRoad(Decode& d, const Format& format);
Picture TargaFallback(Decode& d);

// tiff.cpp: libtiff's reading of the header bounds it and takes the kinds FreeImage misreads;
// inks FreeImage leaves as they are, and files it fails on, go to libtiff too.
uint64_t TiffCheck(const walk::FileBytes& f, Declared& d);
void TiffPrepare(Decode& d);
bool TiffFixUp(Decode& d, FIBITMAP* dib);
void TiffFixPixels(Decode& d, uint8_t* pixels, int32_t width, int32_t height, std::string& damage);
Picture TiffFallback(Decode& d);

// pcx.cpp: 16 colours of odd width, and pictures a pixel wide or high, to DevIL; the rest to
// FreeImage, which reads a cut file's missing bytes as zeros.
uint64_t PcxCheck(const walk::FileBytes& f, Declared& d);
void PcxRoad(Decode& d, const Format& format);
void PcxPrepare(Decode& d);

// jpeg.cpp: the frame header's blocks; damaged EXIF blocks hidden from FreeImage.
uint64_t JpegCheck(const walk::FileBytes& f, Declared& d);
void JpegPrepare(Decode& d);
// The frame header of the JPEG stream in [pos, end): the picture's size and 8 x 8 blocks, where
// it ends, and how many blocks a byte of its coding can hold at most.
struct JpegFrame {
    bool found = false;
    uint64_t width = 0, height = 0, blocks = 0, end = 0;
    int32_t bpp = 0; // sample precision times components
    uint64_t blocksPerByte = 0;
    // The scans after the frame header, counted up to one past kMostJpegScans.
    uint64_t scans = 0;
};
JpegFrame FindJpegFrame(const walk::FileBytes& f, uint64_t pos, uint64_t end);
// The most scans a JPEG may have. Each scan of a progressive JPEG is a pass over the whole
// picture's coefficients, and an AC scan can cover every block in a few bytes, so what a file
// costs grows with its scans, not its size. Cameras and editors write 1 to 10 (jpegtran's
// progressive script), scan-optimising encoders some dozens; a file over the limit is refused.
constexpr uint64_t kMostJpegScans = 256;
// False, with the refusal in `d`, for a JPEG of more scans than that.
bool JpegScansAllowed(const JpegFrame& j, Declared& d);

// png.cpp: PNG, JNG and MNG (the first picture of each); a PNG within another file.
uint64_t PngCheck(const walk::FileBytes& f, Declared& d);
uint64_t EmbeddedPngCheck(const walk::FileBytes& f, uint64_t chunks, Declared& d);

// pnm.cpp: PBM, PGM, PPM as FreeImage reads them and as DevIL does; DevIL's binary files of
// maxima other than 255, read by us; PFM.
uint64_t PnmCheck(const walk::FileBytes& f, Declared& d);
uint64_t DevilPnmCheck(const walk::FileBytes& f, Declared& d);
bool DevilPnmLevels(Decode& d);
uint64_t PfmCheck(const walk::FileBytes& f, Declared& d);

// pixar.cpp: its pixels uncompressed after the header, as DevIL reads them.
uint64_t PixarCheck(const walk::FileBytes& f, Declared& d);

// sgi.cpp: as FreeImage reads them and as DevIL does (its run-length rows walked); DevIL's
// 16-bit pictures brought to their high bytes.
uint64_t SgiCheck(const walk::FileBytes& f, Declared& d);
uint64_t SgiDevilCheck(const walk::FileBytes& f, Declared& d);
bool SgiDevilHighBytes(Decode& d);

// dds.cpp: as FreeImage reads them and as DevIL does (every face and level).
uint64_t DdsCheck(const walk::FileBytes& f, Declared& d);
uint64_t DdsDevilCheck(const walk::FileBytes& f, Declared& d);

// photo_cd.cpp: the base picture; FreeImage's rows put top first.
uint64_t PhotoCdCheck(const walk::FileBytes& f, Declared& d);
bool PhotoCdFixUp(Decode& d, FIBITMAP* dib);

// gif.cpp: every picture's LZW data; DevIL gives the logical screen's size, not checked.
uint64_t GifCheck(const walk::FileBytes& f, Declared& d);
uint64_t GifDevilCheck(const walk::FileBytes& f, Declared& d);

// webp.cpp: the canvas, or the lone picture, and its lossy data's bound; libwebp's reading.
uint64_t WebpCheck(const walk::FileBytes& f, Declared& d);
void WebpRoad(Decode& d, const Format& format);

// heif.cpp: HEIF and AVIF, the primary picture's boxes (its size, its grid, its alpha plane);
// libheif's reading.
uint64_t HeifCheck(const walk::FileBytes& f, Declared& d);
void HeifRoad(Decode& d, const Format& format);

// jpeg2000.cpp: JP2 files and bare codestreams, their size segment; what FreeImage does not turn
// into colour refused by name.
uint64_t Jpeg2000Check(const walk::FileBytes& f, Declared& d);
void Jpeg2000Road(Decode& d, const Format& format);

// jpeg_xr.cpp: its directory and the coded picture's own size; jxrlib's reading.
uint64_t JpegXrCheck(const walk::FileBytes& f, Declared& d);
void JpegXrRoad(Decode& d, const Format& format);

// openexr.cpp: one part of scan lines or tiles, every chunk in the file; several parts and deep
// data refused by name.
uint64_t OpenExrCheck(const walk::FileBytes& f, Declared& d);
void OpenExrRoad(Decode& d, const Format& format);

// radiance.cpp: its rows walked; the rows a cut file lacks black, with the note.
uint64_t RadianceCheck(const walk::FileBytes& f, Declared& d);
bool RadianceFixUp(Decode& d, FIBITMAP* dib);

// camera_raw.cpp: LibRaw kept to the calling thread, then FreeImage.
void CameraRawRoad(Decode& d, const Format& format);

// One header check a file.
uint64_t AliasPixCheck(const walk::FileBytes& f, Declared& d);     // alias_pix.cpp
uint64_t DrHaloCheck(const walk::FileBytes& f, Declared& d);       // dr_halo.cpp
uint64_t IconCheck(const walk::FileBytes& f, Declared& d);         // icon.cpp
uint64_t IffCheck(const walk::FileBytes& f, Declared& d);          // iff.cpp
uint64_t KoalaCheck(const walk::FileBytes& f, Declared& d);        // koala.cpp
uint64_t PsdCheck(const walk::FileBytes& f, Declared& d);          // psd.cpp
uint64_t QuakeTextureCheck(const walk::FileBytes& f, Declared& d); // quake_texture.cpp
uint64_t SunRasterCheck(const walk::FileBytes& f, Declared& d);    // sun_raster.cpp
uint64_t ValveTextureCheck(const walk::FileBytes& f, Declared& d); // valve_texture.cpp
uint64_t WbmpCheck(const walk::FileBytes& f, Declared& d);         // wbmp.cpp
uint64_t XbmCheck(const walk::FileBytes& f, Declared& d);          // xbm.cpp
uint64_t XpmCheck(const walk::FileBytes& f, Declared& d);          // xpm.cpp
// sun_raster.cpp: the pixels a run-length file ends before, made black; a Sun raster under a
// name DevIL picks no reader by, read by FreeImage as under its own name (false, with nothing
// decided, for any other file).
void SunRasterFixPixels(Decode& d, uint8_t* pixels, int32_t width, int32_t height,
                        std::string& damage);
bool SunRasterByContent(Decode& d);

} // namespace tl
