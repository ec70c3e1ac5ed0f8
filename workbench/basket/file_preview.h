#pragma once
// The file preview of step 1 (`ShowPictureInfo`): a clicked file is read into a full-size copy
// (`tPreview`), described by four labels and status panel 4, and shown scaled by FitPreview
// (preview_fit.h). GIF, WMF, EMF and DIB files go through the picture loader, every other file
// through LoadImageFile.
//
// Reading is the one slow step, and DecodePreviewFile is its one place: it touches no state of
// the pane, so the window may run it away from the user-interface thread and hand the result
// to Apply (dropping results of files clicked before the last one).
#include "platform/core/bitmap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tl {

enum class PreviewLoader { PictureLoader, ImageFile };

// By the lower-case extension: gif, wmf, emf and dib take the picture loader.
PreviewLoader PreviewLoaderFor(std::string_view lowerExtension);

struct PreviewDecode {
    bool ok = false;
    Bitmap32 picture; // the full-size copy
    int32_t bpp = 0;  // LoadedBpp: the loader's depth; 8 for gif, 16 for wmf, emf and dib
};

// Reads the file at the path with the loader its extension selects. Only regular files are
// read; a file that is missing, unreadable, no picture or too large for memory gives ok = false.
PreviewDecode DecodePreviewFile(const std::string& path);

// What the pane shows besides the picture.
struct PreviewTexts {
    std::string FileName;      // LFileName: the path's last element
    std::string Type;          // LType: the extension in upper case
    std::string Resolution;    // LResolution: "640 x 480"; empty when the file could not be read
    std::string Location;      // LLocation: the full path
    std::string Status;        // status panel 4: "beach.jpg 640 x 480"; the name alone on failure
    std::string StatusIconKey; // status panel 4's icon: the lower-case extension

    friend bool operator==(const PreviewTexts&, const PreviewTexts&) = default;
};

class FilePreview {
public:
    // `ShowPictureInfo`: DecodePreviewFile, then Apply. Blocks while the file is read.
    void ShowPictureInfo(const std::string& path);
    // Takes a decoded file in: on success the copy, its size (also LoadedWidth, LoadedHeight
    // and LoadedBpp) and the texts; on failure the texts of the new file with no size, and no
    // picture, so the previous file's picture never stands under the new name.
    void Apply(const std::string& path, PreviewDecode decoded);

    // The full-size copy; empty before the first file and after a failed load (the pane then
    // hides the scaled preview).
    const Bitmap32& Picture() const { return picture_; }
    const PreviewTexts& Texts() const { return texts_; }

private:
    Bitmap32 picture_;
    PreviewTexts texts_;
};

} // namespace tl
