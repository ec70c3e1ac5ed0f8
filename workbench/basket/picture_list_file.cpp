#include "workbench/basket/picture_list_file.h"

#include "platform/core/file_io.h"
#include "platform/qt/fso.h"
#include "workbench/basket/image_extensions.h"

#include <algorithm>

namespace tl {

namespace {

constexpr std::size_t kMaxPictureListBytes =
    kMaxPictureListRecords * kPictureListRecordBytes + kPictureListRecordBytes / 2;

UserMessage invalidList() {
    return {"This is  not a valid picture List!", "INVALID PICTURE LIST", MessageIcon::Critical};
}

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
        if (path.size() > kPictureListRecordBytes) {
            tooLong.push_back(path);
            continue;
        }
        bytes.insert(bytes.end(), path.begin(), path.end());
        bytes.insert(bytes.end(), kPictureListRecordBytes - path.size(), uint8_t(' '));
    }
    return bytes;
}

std::vector<std::string> DecodePictureList(const std::vector<uint8_t>& bytes) {
    const std::size_t whole = bytes.size() / kPictureListRecordBytes;
    const std::size_t rest = bytes.size() % kPictureListRecordBytes;
    // Half a record rounds to the even count.
    const bool partial = rest > kPictureListRecordBytes / 2 ||
                         (rest == kPictureListRecordBytes / 2 && whole % 2 == 1);
    const std::size_t records = whole + (partial ? 1 : 0);
    std::vector<std::string> paths;
    paths.reserve(records);
    for (std::size_t i = 0; i < records; ++i) {
        const auto first = bytes.begin() + std::ptrdiff_t(i * kPictureListRecordBytes);
        const auto last = bytes.begin() +
                          std::ptrdiff_t(std::min(bytes.size(), (i + 1) * kPictureListRecordBytes));
        std::string path(first, std::find(first, last, uint8_t(0)));
        const std::size_t begin = path.find_first_not_of(' ');
        if (begin == std::string::npos) {
            paths.emplace_back();
            continue;
        }
        path.erase(path.find_last_not_of(' ') + 1);
        paths.push_back(path.substr(begin));
    }
    return paths;
}

ListFileOutcome SaveList(const ImageBasket& basket, const std::string& path) {
    ListFileOutcome out;
    if (basket.Empty()) return out;
    std::vector<std::string> tooLong;
    const std::vector<uint8_t> bytes = EncodePictureList(basket.Paths(), tooLong);
    const WriteResult written = replaceFile(path, bytes);
    if (!written.written()) {
        out.messages.push_back({"The picture List could not be saved: " + written.reason,
                                "PICTURE LIST NOT SAVED", MessageIcon::Critical});
        return out;
    }
    if (!tooLong.empty()) {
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
    if (LowerExtension(path) != "kipl") {
        out.messages.push_back(invalidList());
        return out;
    }
    const ReadResult read = readRegularFile(path, kMaxPictureListBytes);
    if (!read.ok && !read.missing) {
        out.messages.push_back(invalidList());
        return out;
    }
    // The whole file is read and checked before the basket changes.
    std::vector<ImageBasketItem> items;
    std::size_t missing = 0;
    const FileSystemObject& fso = FSO();
    for (const std::string& listed : DecodePictureList(read.bytes)) {
        if (listed.empty() || listed.front() != '/' || !fso.FileExists(listed)) {
            ++missing;
            continue;
        }
        items.push_back(itemForPath(listed));
    }
    basket.Replace(std::move(items));
    out.basketChanged = true;
    if (missing > 0)
        out.messages.push_back(
            {std::to_string(missing) +
                 " files in this picture List are no longer valid! They will be not listed.",
             "INVALID FILE ASSOCIATIONS!", MessageIcon::Critical});
    return out;
}

} // namespace tl
