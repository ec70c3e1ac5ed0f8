#pragma once
// One file on its way through the decode (image_decode.cpp): the file, what recognising and
// bounding it decided (the format, what its header declares, the reader chosen), and what that
// reader made. The format files (formats/) fill it in through the functions their rows name.
#include "engine/image_io/freeimage_handle.h"
#include "engine/image_io/readers/file_reader.h"
#include "engine/image_io/readers/header_check.h"
#include "engine/image_io/readers/image_decode.h"
#include "engine/image_io/readers/jpeg_exif.h"

#include <IL/il.h>
#include <memory>
#include <optional>
#include <string>

namespace tl {

struct Format;
class DevilInput;
struct Decode;

// Reads the file straight into the target: our own readers, and Qt's and libtiff's.
using DirectRead = DecodeResult (*)(Decode& d);

// Who reads the file's pixels.
enum class ReadBy {
    Own,       // one of our readers (`direct`): a failure is the file's
    Library,   // Qt's or libtiff's reader (`direct`): a failure ends the decoder
    FreeImage, // FreeImage, into a bitmap (`freeImage` ...)
    Devil,     // DevIL, into a bitmap (`devilType`)
};

// What a reader made of the file: a library's bitmap, still to be converted into the target, or
// without one, the outcome (a picture already in the target, or why there is none).
struct Picture {
    FiBitmap bitmap;
    std::string damage; // what the checks found missing from a file read into the bitmap
    DecodeResult result;
    // A library that failed without a word of its own.
    bool silent() const { return !bitmap && !result.ok && result.reason.empty(); }
};

// A picture a reader of ours, Qt's or libtiff's wrote straight into the target (`Read` holds
// ok, width, height, bpp, reason and damage).
template <class Read> DecodeResult FromDirect(const Read& read) {
    DecodeResult r;
    r.ok = read.ok;
    if (r.ok) {
        r.width = read.width;
        r.height = read.height;
        r.bpp = read.bpp;
        r.damage = read.damage;
    } else {
        r.reason = read.reason;
    }
    return r;
}

struct Decode {
    Decode(int descriptor, uint64_t bytes, FileReader& reader, std::string ext,
           const PixelTarget& pixels);
    ~Decode();
    Decode(const Decode&) = delete;
    Decode& operator=(const Decode&) = delete;

    // The file: its descriptor, its size when it was opened, the same file as FreeImage and DevIL
    // read it, the extension it was named with, where its pixels go.
    const int fd;
    const uint64_t size;
    FileReader& file;
    const std::string extension;
    const PixelTarget& target;

    // Recognised as: a format of the table, or one only a library knows (then its name).
    const Format* format = nullptr;
    std::string formatName;
    // What the checks found: what the header declares, and whether a check bounded it.
    FormatNeeds needs;
    bool bounded = false;
    // Settled before any reading (a refusal); the file is read only without one.
    std::optional<DecodeResult> outcome;

    // The reader chosen, and how it is handed the file.
    ReadBy by = ReadBy::FreeImage;
    DirectRead direct = nullptr;
    FREE_IMAGE_FORMAT freeImage = FIF_UNKNOWN;
    int flags = 0;
    FI_ReadProc readProc = nullptr;         // in place of reading the file as it is
    std::optional<ExifHidden> exif;         // the file with damaged EXIF blocks hidden
    ILenum devilType = IL_TYPE_UNKNOWN;     // DevIL's reader; unknown: DevIL picks it by the name
    std::unique_ptr<DevilInput> devilInput; // DevIL's reads of the file, while it picks and reads

    // The name DevIL is given: it picks its reader by the extension, and opens nothing by it.
    std::string devilName() const { return "picture." + extension; }
    // Settles the outcome as a refusal with the reason.
    void refuse(std::string reason);
    // Refuses a file whose kind `finder` (a library) told by its content, where no check of
    // ours bounds that kind: a file under a name that says nothing of its kind is read only as
    // a kind whose header check bounds it.
    void refuseUnchecked(const std::string& finder);
    // Chooses a reader that writes straight into the target.
    void readDirect(ReadBy reader, DirectRead read) {
        by = reader;
        direct = read;
    }
    // Runs the check and keeps what it found; false, the outcome settled, when it rules the file
    // out.
    bool bound(HeaderCheck check);
};

} // namespace tl
