#pragma once
// Writes the picture of a picture box to an image file in one of the output formats, chosen by
// the extension and, for GIF and JPEG, by the position of the output format the user picked.
#include "platform/core/file_io.h"
#include "platform/core/picture_box.h"

#include <cstdint>
#include <string>

namespace tl {

enum class SaveStatus {
    Written, // the file is at the path
    Skipped, // the file exists and overwriting is off: nothing was touched
    Failed,  // nothing was written (any earlier file is as it was); see reason
};

struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    std::string reason;
};

// Extensions: bmp, png, tga, tif, ppm, pgm, pbm, pcx, psd and sgi (positions 8 to 17), gif
// (positions 0 to 2: 64, 128 or 256 colours), jpg (positions 3 to 7: bad to superb quality),
// webp (18 to 22) and avif (23 to 27), each bad to superb quality as JPEG's five.
// The file is encoded in memory, staged in the destination folder, synced, and only then put in
// place; a failure leaves any earlier file as it was. A new file gets 0666 less the umask, a
// replaced one keeps its permission bits; a read-only file is not replaced ("read-only"). A
// symbolic link at the path is an existing file, and with overwriting on the new file takes its
// place: nothing the link points at is written. Shows no message.
SaveResult SaveImageFile(const PictureBox& box, const std::string& extension,
                         const std::string& path, bool overwrite, int16_t position);
// The same for the entry `name` of a folder held open (a batch's destination), so every output
// lands in the folder opened at the start, whatever happens to its path meanwhile.
SaveResult SaveImageFile(const PictureBox& box, const std::string& extension, const Folder& folder,
                         const std::string& name, bool overwrite, int16_t position);

// What of the box a save in this format encodes: its persistent image (JPEG, WebP, AVIF), its
// picture (the others), or nothing (an extension and position that make no output format).
enum class SaveReads { Image, Picture, Nothing };
SaveReads SaveImageFileReads(const std::string& extension, int16_t position);

} // namespace tl
