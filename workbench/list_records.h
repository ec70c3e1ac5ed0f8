#pragma once
// The fixed-length records of the two list files (".kipl" and ".kfl"), read by one rule: a file
// holds its length divided by the record size, rounded half to even, records (more than half a
// record at the end is one more record; exactly half is one when that makes the count even),
// and the bytes of a last partial record past the end of the file read as zero. A text field
// ends at its first zero byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tl {

inline std::size_t ListRecordCount(std::size_t fileBytes, std::size_t recordBytes) {
    const std::size_t whole = fileBytes / recordBytes;
    const std::size_t rest = fileBytes % recordBytes;
    const bool oddHalf = recordBytes % 2 == 0 && rest == recordBytes / 2 && whole % 2 == 1;
    return whole + (rest > recordBytes / 2 || oddHalf ? 1 : 0);
}

// Record `index` (from 0) of the file's bytes, zero past the end of the file.
inline void ListRecord(const std::vector<uint8_t>& bytes, std::size_t index,
                       std::size_t recordBytes, std::vector<uint8_t>& record) {
    record.assign(recordBytes, 0);
    const std::size_t first = index * recordBytes;
    if (first >= bytes.size()) return;
    const std::size_t n = std::min(recordBytes, bytes.size() - first);
    std::memcpy(record.data(), bytes.data() + first, n);
}

// A text field of a record: its bytes up to the first zero byte, without the blanks at both of
// its ends.
inline std::string ListRecordText(const uint8_t* field, std::size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    const std::size_t length = std::size_t(std::find(text, text + width, '\0') - text);
    std::size_t begin = 0, end = length;
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    return std::string(text + begin, end - begin);
}

} // namespace tl
