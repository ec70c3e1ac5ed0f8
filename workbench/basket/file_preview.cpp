/*
 * Turns a clicked file into a full-size picture and the pane's texts. DecodePreviewFile picks a
 * loader by the lower-case extension and returns a PreviewDecode without touching the pane,
 * turning any exception into a failed result. Apply then stores the picture, its size and depth,
 * and builds the labels and status text from the path whether or not the decode worked.
 */
#include "workbench/basket/file_preview.h"

#include "engine/image_io/image_loader.h"
#include "platform/core/file_io.h"
#include "platform/qt/fso.h"
#include "platform/qt/picture_loader.h"
#include "workbench/basket/image_extensions.h"

#include <QString>

namespace tl {

namespace {

// The picture loader's own limit on a file's size.
constexpr std::size_t kMaxPictureLoaderBytes = std::size_t(256) << 20;

PreviewDecode decodeWithPictureLoader(const std::string& path, std::string_view ext) {
    PreviewDecode out;
    // Reading is capped at the loader's limit; any failure to read returns the default result with
    // ok still false.
    const ReadResult read = readRegularFile(path, kMaxPictureLoaderBytes);
    if (!read.ok) return out;
    const PicturePtr pic = LoadPictureFromBytes(read.bytes);
    if (!pic || pic->bitmap.empty()) return out;
    out.picture = pic->bitmap;
    // The depth comes from the extension, not from the picture: 8 for gif, 16 for every other
    // picture-loader type.
    out.bpp = ext == "gif" ? 8 : 16;
    out.ok = true;
    return out;
}

PreviewDecode decodeWithImageFile(const std::string& path, const std::string& ext) {
    PreviewDecode out;
    // The decoder is handed regular files only: a pipe would hold it until its timeout.
    if (!FSO().FileExists(path)) return out;
    out.picture = LoadImageFile(path, ext);
    if (out.picture.empty()) return out;
    // The depth is whatever LoadedBpp holds once LoadImageFile has returned.
    out.bpp = LoadedBpp;
    out.ok = true;
    return out;
}

} // namespace

PreviewLoader PreviewLoaderFor(std::string_view lowerExtension) {
    return IsPictureLoaderExtension(lowerExtension) ? PreviewLoader::PictureLoader
                                                    : PreviewLoader::ImageFile;
}

PreviewDecode DecodePreviewFile(const std::string& path) {
    try {
        const std::string ext = LowerExtension(path);
        return PreviewLoaderFor(ext) == PreviewLoader::PictureLoader
                   ? decodeWithPictureLoader(path, ext)
                   : decodeWithImageFile(path, ext);
    } catch (...) { // a picture too large for memory is one that cannot be shown
        return {};
    }
}

void FilePreview::ShowPictureInfo(const std::string& path) {
    Apply(path, DecodePreviewFile(path));
}

void FilePreview::Apply(const std::string& path, PreviewDecode decoded) {
    const std::string ext = LowerExtension(path);
    PreviewTexts texts;
    texts.FileName = FSO().GetFileName(path);
    texts.Type = QString::fromStdString(FSO().GetExtensionName(path)).toUpper().toStdString();
    texts.Location = path;
    texts.StatusIconKey = ext;
    // Both ok and a non-empty picture are required. LoadedWidth, LoadedHeight and LoadedBpp change
    // only in this branch, so after a failure they still hold the previous file's values.
    if (decoded.ok && !decoded.picture.empty()) {
        picture_ = std::move(decoded.picture);
        LoadedWidth = picture_.width;
        LoadedHeight = picture_.height;
        LoadedBpp = decoded.bpp;
        const std::string size =
            std::to_string(picture_.width) + " x " + std::to_string(picture_.height);
        texts.Resolution = size;
        texts.Status = texts.FileName + " " + size;
    } else {
        picture_ = Bitmap32();
        texts.Status = texts.FileName;
    }
    texts_ = std::move(texts);
}

} // namespace tl
