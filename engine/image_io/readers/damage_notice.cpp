#include "engine/image_io/readers/damage_notice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tl {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Words of libjpeg ("Premature end of JPEG file", "Corrupt JPEG data: premature end of data
// segment", "... bad Huffman code"), libpng ("Not enough image data", "Read Error") and libtiff
// ("Read error on strip 3", "LZWDecode: Not enough data at scanline 7", "Premature EOF").
constexpr std::array kDamageWords{
    std::string_view("premature end"),   std::string_view("premature eof"),
    std::string_view("not enough data"), std::string_view("not enough image data"),
    std::string_view("read error"),      std::string_view("unexpected end"),
    std::string_view("truncated"),       std::string_view("corrupt jpeg data"),
};

bool meansDamage(const std::string& message) {
    const std::string m = lower(message);
    // Bytes between two segments of a JPEG: many cameras write them, and the picture is whole.
    if (m.find("extraneous bytes") != std::string::npos) return false;
    return std::any_of(kDamageWords.begin(), kDamageWords.end(),
                       [&](std::string_view w) { return m.find(w) != std::string::npos; });
}

} // namespace

std::string DamageNotice(const std::vector<std::string>& messages) {
    for (const std::string& m : messages)
        if (meansDamage(m)) return m;
    return {};
}

} // namespace tl
