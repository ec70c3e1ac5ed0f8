#pragma once
// Picture list files (".kipl"): the image basket's full paths in basket order, one 150-byte
// record a row, left-aligned and filled with blanks, with no header, count or line breaks.
// Paths are stored as their UTF-8 bytes.
//
// The window shows the dialogs (one filter, "Picture List(*.kipl)"); these operations take the
// chosen path, change the basket and return the messages to show, in order. After either, the
// window writes the basket status (`ImageBasket::Status`) as after every basket toolbar button.
#include "workbench/basket/image_basket.h"
#include "workbench/user_message.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tl {

inline constexpr std::size_t kPictureListRecordBytes = 150;
// The largest list read; a longer file is refused rather than read into memory.
inline constexpr std::size_t kMaxPictureListRecords = 1'000'000;
// The open and save dialogs' one filter, as the common dialog takes it ("Description|pattern"),
// and the extension of every list (in any letter case).
inline constexpr const char* kPictureListFilter = "Picture List(*.kipl)|*.kipl";
inline constexpr const char* kPictureListExtension = "kipl";

// The file's bytes for these paths. A path longer than a record is left out, never cut, and
// named in `tooLong`.
std::vector<uint8_t> EncodePictureList(const std::vector<std::string>& paths,
                                       std::vector<std::string>& tooLong);

// The paths of a list file's bytes, read as workbench/list_records.h says (records = length /
// 150 rounded half to even, zero past the end of the file). A path ends at its first NUL byte
// and loses the blanks at both of its ends.
std::vector<std::string> DecodePictureList(const std::vector<uint8_t>& bytes);

struct ListFileOutcome {
    bool basketChanged = false; // the window shows Items() again
    std::vector<UserMessage> messages;
};

// `SaveList`: writes the basket to the path the save dialog gave (which asked before an
// existing file and added the extension), replacing the file atomically. Nothing happens for an
// empty basket; the window shows no dialog then either. Paths too long for a record are left out
// and listed in a warning; a failed write is reported and leaves the old file as it was.
ListFileOutcome SaveList(const ImageBasket& basket, const std::string& path);

// `LoadPictureList`: replaces the basket with the files the chosen list names that still exist.
// A name without the extension "kipl" (in any letter case) is refused with "This is  not a valid
// picture List!", as is a file that cannot be read; the basket is then unchanged. A name with
// no file behind it counts as an empty list. Records naming no existing file by an absolute
// path are left out and counted in one message at the end.
ListFileOutcome LoadPictureList(ImageBasket& basket, const std::string& path);

} // namespace tl
