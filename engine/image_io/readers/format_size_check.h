#pragma once
// How many bytes a file must hold before its reader is trusted with it. Several readers return a
// picture made of bytes they never read when a file is cut short (a 0-byte Koala file gives
// uninitialised memory, a 0-byte Photo CD file an invented picture, a cut BMP rows of black),
// so a file shorter than its header, or shorter than the pixel data its header declares, is
// refused before it is decoded.
#include "engine/image_io/readers/reader_contract.h"

#include <FreeImage.h>
#include <cstdint>
#include <string>

namespace tl {

struct FormatNeeds {
    // The least size, in bytes, of a file of the format whose reader is to see every byte of
    // the pixels it returns: exact where the header fixes the pixel data's size, a lower bound
    // where the data is run-length coded. 0 when the format's own reader checks for itself;
    // kNeverEnough when no size would do (a part the pixels need is missing).
    uint64_t bytes = 0;
    // The picture's size as the header declares it; 0 where it is not read here.
    int64_t width = 0;
    int64_t height = 0;
    // Where a walk of the pixel data finds the file ends before the picture does (the reader
    // fills the rest without a word): what to say of it. Empty for a whole file.
    std::string damage;
};
constexpr uint64_t kNeverEnough = UINT64_MAX;

// Reads what a file of the format needs from its header, with pread only, and without any
// library, so a hostile header costs nothing but a few small reads. `fileSize` is the file's
// size.
FormatNeeds ReadFormatNeeds(FREE_IMAGE_FORMAT format, int fd, uint64_t fileSize);

// The same for a Quake II texture (".wal"), which DevIL reads: its header and its four mip
// levels, which DevIL frees twice when one is cut short.
FormatNeeds ReadQuakeTextureNeeds(int fd, uint64_t fileSize);

// The same for three more formats DevIL reads: Silicon Graphics pictures (their 512-byte header
// and the pixels, raw or as the run-length rows its tables place in the file, no run passing
// its row's end), DirectDraw surfaces (every face and level DevIL reads, each in a buffer of
// the size DevIL gives it, which must hold what its pixel format decodes) and Alias PIX files
// (runs of at most 255 pixels, none passing the picture's end). DevIL writes a run whole
// wherever it ends.
FormatNeeds ReadSgiNeeds(int fd, uint64_t fileSize);
FormatNeeds ReadDdsNeeds(int fd, uint64_t fileSize);
FormatNeeds ReadAliasPixNeeds(int fd, uint64_t fileSize);
// The same for Valve textures, whose largest level DevIL reads whatever the file holds.
FormatNeeds ReadValveTextureNeeds(int fd, uint64_t fileSize);
// The same for PNM files as DevIL reads their header, which differs from FreeImage's reading.
FormatNeeds ReadDevilPnmNeeds(int fd, uint64_t fileSize);
// A PNM header as DevIL reads it: the kind (1 to 6, P1 to P6; 0 for no PNM), the numbers, and
// where the pixels begin. False where DevIL's reader fails on it, or it is not read here.
struct DevilPnmHeader {
    int kind = 0;
    uint64_t width = 0, height = 0, maxValue = 1, pixels = 0;
};
bool ReadDevilPnmHeader(int fd, uint64_t fileSize, DevilPnmHeader& header);

// True, with the reason, for a picture over the cap.
bool TooLarge(int64_t width, int64_t height, std::string& reason);
// True, with the reason, when what a header says rules the file out: a picture over the cap, or
// a file shorter than its format needs.
bool RefusedByHeader(const FormatNeeds& needs, uint64_t fileSize, std::string& reason);

} // namespace tl
