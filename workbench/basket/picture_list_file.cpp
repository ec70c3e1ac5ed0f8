/*
 * Turns baskets into fixed-width record files and back. Saving encodes `basket.Paths()`, replaces
 * the file, and reports a failed write in place of any too-long warning. Loading checks the
 * extension, reads no more than the size limit, and decodes the records. It keeps only absolute
 * paths that still exist and replaces the basket in one step.
 */
#include "workbench/basket/picture_list_file.h"

#include "platform/core/file_io.h"
#include "platform/qt/fso.h"
#include "workbench/basket/image_extensions.h"
#include "workbench/list_records.h"

#include <algorithm>

namespace tl {

namespace {

// A million records plus half a record is 150,000,075 bytes. Because the record count rounds half
// to even, 1,000,000.5 records round down, so a file of this size still decodes to at most
// `kMaxPictureListRecords` paths.
constexpr std::size_t kMaxPictureListBytes =
    kMaxPictureListRecords * kPictureListRecordBytes + kPictureListRecordBytes / 2;

UserMessage invalidList() {
    return {"This is  not a valid picture List!", "INVALID PICTURE LIST", MessageIcon::Critical};
}

// Shapes the row as on the drop road: the name without extension, the parent folder taken from the
// path, and the lowered extension.
ImageBasketItem itemForPath(const std::string& path) {
    const FileSystemObject& fso = FSO();
    return {TextWithoutExtension(fso.GetFileName(path)), path, fso.GetParentFolderName(path),
            LowerExtension(path)};
}

} // namespace

std::vector<uint8_t> EncodePictureList(const std::vector<std::string>& paths,
                                       std::vector<std::string>& tooLong) {
    std::vector<uint8_t> bytes;
    bytes.reserve(paths.size() * kPictureListRecordBytes);
    for (const std::string& path : paths) {
        // `size()` counts bytes, so a UTF-8 path of 150 bytes fits exactly with no padding.
        if (path.size() > kPictureListRecordBytes) {
            tooLong.push_back(path);
            continue;
        }
        bytes.insert(bytes.end(), path.begin(), path.end());
        // A 20-byte path is followed by 130 blanks.
        bytes.insert(bytes.end(), kPictureListRecordBytes - path.size(), uint8_t(' '));
    }
    return bytes;
}

std::vector<std::string> DecodePictureList(const std::vector<uint8_t>& bytes) {
    const std::size_t records = ListRecordCount(bytes.size(), kPictureListRecordBytes);
    std::vector<std::string> paths;
    paths.reserve(records);
    std::vector<uint8_t> record;
    for (std::size_t i = 0; i < records; ++i) {
        // The one `record` buffer is reused for every record.
        ListRecord(bytes, i, kPictureListRecordBytes, record);
        paths.push_back(ListRecordText(record.data(), kPictureListRecordBytes));
    }
    return paths;
}

ListFileOutcome SaveList(const ImageBasket& basket, const std::string& path) {
    ListFileOutcome out;
    // With an empty basket no file is written and no message is returned.
    if (basket.Empty()) return out;
    std::vector<std::string> tooLong;
    const std::vector<uint8_t> bytes = EncodePictureList(basket.Paths(), tooLong);
    const WriteResult written = replaceFile(path, bytes);
    // A failed write returns at once, so the too-long warning is not shown with it.
    if (!written.written()) {
        out.messages.push_back({"The picture List could not be saved: " + written.reason,
                                "PICTURE LIST NOT SAVED", MessageIcon::Critical});
        return out;
    }
    if (!tooLong.empty()) {
        // For example, 2 long paths give "2 file(s) were left out … longer than 150 bytes."
        // followed by a blank line and each path on its own line.
        std::string text = std::to_string(tooLong.size()) +
                           " file(s) were left out of this picture List: their paths are longer "
                           "than " +
                           std::to_string(kPictureListRecordBytes) + " bytes.\n";
        for (const std::string& p : tooLong) text += "\n" + p;
        out.messages.push_back({text, "PATHS TOO LONG", MessageIcon::Exclamation});
    }
    return out;
}

ListFileOutcome LoadPictureList(ImageBasket& basket, const std::string& path) {
    ListFileOutcome out;
    // Lowered first, so "List.KIPL" passes.
    if (LowerExtension(path) != kPictureListExtension) {
        out.messages.push_back(invalidList());
        return out;
    }
    const ReadResult read = readRegularFile(path, kMaxPictureListBytes);
    // A missing file is not refused: it falls through and, like an empty list, leaves the basket
    // empty.
    if (!read.ok && !read.missing) {
        out.messages.push_back(invalidList());
        return out;
    }
    // The whole file is read and checked before the basket changes.
    std::vector<ImageBasketItem> items;
    std::size_t missing = 0;
    const FileSystemObject& fso = FSO();
    for (const std::string& listed : DecodePictureList(read.bytes)) {
        // A blank record, a relative path or a vanished file each count once as missing.
        if (listed.empty() || listed.front() != '/' || !fso.FileExists(listed)) {
            ++missing;
            continue;
        }
        items.push_back(itemForPath(listed));
    }
    // The basket is replaced even when every record was missing, which leaves it empty.
    basket.Replace(std::move(items));
    out.basketChanged = true;
    // For example, "3 files in this picture List are no longer valid! They will be not listed.".
    if (missing > 0)
        out.messages.push_back(
            {std::to_string(missing) +
                 " files in this picture List are no longer valid! They will be not listed.",
             "INVALID FILE ASSOCIATIONS!", MessageIcon::Critical});
    return out;
}

} // namespace tl
