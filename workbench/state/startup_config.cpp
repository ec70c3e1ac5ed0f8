/*
 * Converts the settings record to and from its packed byte image, and handles the separate tail
 * block. encodeStartupConfig and decodeStartupConfig move each field to or from a fixed offset
 * through the little-endian put/get templates and the 256-byte text helpers. The tail functions
 * stamp or test the mark and write BatchWorkers at offset 4 over a kept block, so bytes they do
 * not know survive a save. FixedText keeps exactly 256 bytes: a long text is cut at a UTF-8
 * boundary and a short one is blank-filled.
 */
#include "workbench/state/startup_config.h"

#include "platform/core/blanks.h"

#include <algorithm>
#include <cstring>

namespace tl {

namespace {

// The length of the longest prefix of at most `limit` bytes that ends on a UTF-8 character
// boundary.
size_t cutAtCharacter(std::string_view text, size_t limit) {
    // A text that fits is kept whole, so the text[limit] read below happens only when that byte
    // exists.
    if (text.size() <= limit) return text.size();
    size_t n = limit;
    // A continuation byte (10xxxxxx) at the cut belongs to the character before it; a
    // character has at most three of them.
    while (n > 0 && limit - n < 3 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
    // If three steps back still land on a continuation byte, or n reached 0 on one, the bytes are
    // not well-formed UTF-8 and the cut stays at limit. Example: limit 256 and a three-byte
    // character in bytes 255 to 257, so text[256] continues it: n becomes 255, a lead byte, and
    // the field keeps 255 bytes without that character.
    return (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80 ? limit : n;
}

// Only these four bytes decide whether a block is a tail of ours.
constexpr std::array<uint8_t, 4> kTailMark{'T', 'L', 'x', '1'};

// Little-endian fields at fixed offsets.
template <class T, size_t N> void put(std::array<uint8_t, N>& b, size_t offset, T value) {
    using U = std::make_unsigned_t<T>;
    // Converting to the unsigned type first makes the shifts well defined for negative values:
    // int16_t -1 is stored as FF FF.
    const U u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) b[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T, size_t N> T get(std::span<const uint8_t, N> b, size_t offset) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Bytes are put back low byte first, and the cast to T gives back the sign: FF FF read as
    // int16_t is -1.
    for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | U(b[offset + i]) << (8 * i));
    return static_cast<T>(u);
}

void putText(StartupConfigBytes& b, size_t offset, const FixedText& text) {
    // Every FixedText path fills bytes_ to kSize, so exactly 256 bytes are copied.
    std::memcpy(b.data() + offset, text.raw().data(), FixedText::kSize);
}

FixedText getText(std::span<const uint8_t, kStartupConfigSize> b, size_t offset) {
    return FixedText::fromStored(
        std::string_view(reinterpret_cast<const char*>(b.data() + offset), FixedText::kSize));
}

} // namespace

void FixedText::assign(std::string_view text) {
    const size_t n = cutAtCharacter(text, kSize);
    bytes_.assign(text.data(), n);
    // Example: "Sample" is 6 bytes followed by 250 blanks.
    bytes_.resize(kSize, ' ');
}

FixedText FixedText::fromStored(std::string_view bytes) {
    FixedText t;
    // Unlike assign, there is no UTF-8 cut here, so the stored bytes come back exactly as they
    // were.
    t.bytes_.assign(bytes.substr(0, kSize));
    t.bytes_.resize(kSize, ' ');
    return t;
}

std::string FixedText::trimmed() const {
    return trimBlanks(bytes_);
}

std::string FixedText::trimmedRight() const {
    return trimRightBlanks(bytes_);
}

StartupConfig defaultStartupConfig(const std::string& programFolder) {
    StartupConfig c;
    c.OutputName.assign("Sample");
    c.SourceFolder.assign(programFolder);
    c.DestFolder.assign(programFolder);
    c.DialogFolder.assign(programFolder);
    c.FormatIndex = 6; // "JPEG - Good Quality"
    c.Overwrite = 1;
    c.Maximized = 0;
    c.WindowWidth = 15 * 960; // twips: 15 to a pixel
    c.WindowHeight = 15 * 720;
    c.SplitBs11 = 30;
    c.SplitBs13 = 50;
    c.SplitBs12 = 75;
    c.SplitBs21 = 50;
    c.SplitBs14 = 30;
    c.ShowDestination = 1;
    c.BatchWorkers = 0;
    return c;
}

StartupConfigBytes encodeStartupConfig(const StartupConfig& c) {
    // The offsets cover the record with no gap: the four texts take bytes 0 to 1023, then 2 + 1 +
    // 2 + 7 × 4 + 1 = 34 bytes end at 1057, the last of the 1,058.
    StartupConfigBytes b{};
    putText(b, 0, c.OutputName);
    putText(b, 256, c.SourceFolder);
    putText(b, 512, c.DestFolder);
    putText(b, 768, c.DialogFolder);
    put<int16_t>(b, 1024, c.FormatIndex);
    put<uint8_t>(b, 1026, c.Overwrite);
    // Maximized sits at an odd offset; the byte-wise put needs no alignment.
    put<int16_t>(b, 1027, c.Maximized);
    put<int32_t>(b, 1029, c.WindowWidth);
    put<int32_t>(b, 1033, c.WindowHeight);
    put<int32_t>(b, 1037, c.SplitBs11);
    put<int32_t>(b, 1041, c.SplitBs13);
    put<int32_t>(b, 1045, c.SplitBs12);
    put<int32_t>(b, 1049, c.SplitBs21);
    put<int32_t>(b, 1053, c.SplitBs14);
    put<uint8_t>(b, 1057, c.ShowDestination);
    return b;
}

StartupConfig decodeStartupConfig(std::span<const uint8_t, kStartupConfigSize> b) {
    StartupConfig c;
    // Texts come back with their blanks; the readers trim them.
    c.OutputName = getText(b, 0);
    c.SourceFolder = getText(b, 256);
    c.DestFolder = getText(b, 512);
    c.DialogFolder = getText(b, 768);
    c.FormatIndex = get<int16_t>(b, 1024);
    c.Overwrite = get<uint8_t>(b, 1026);
    c.Maximized = get<int16_t>(b, 1027);
    c.WindowWidth = get<int32_t>(b, 1029);
    c.WindowHeight = get<int32_t>(b, 1033);
    c.SplitBs11 = get<int32_t>(b, 1037);
    c.SplitBs13 = get<int32_t>(b, 1041);
    c.SplitBs12 = get<int32_t>(b, 1045);
    c.SplitBs21 = get<int32_t>(b, 1049);
    c.SplitBs14 = get<int32_t>(b, 1053);
    c.ShowDestination = get<uint8_t>(b, 1057);
    return c;
}

bool isStartupTail(std::span<const uint8_t> bytes) {
    // A span shorter than 32 bytes is never a tail, even if it begins with the mark.
    return bytes.size() >= kStartupTailSize &&
           std::equal(kTailMark.begin(), kTailMark.end(), bytes.begin());
}

StartupTailBytes freshStartupTail() {
    StartupTailBytes b{};
    std::copy(kTailMark.begin(), kTailMark.end(), b.begin());
    return b;
}

StartupTailBytes encodeStartupTail(const StartupConfig& c, const StartupTailBytes& kept) {
    // Starting from the kept block keeps bytes 6 to 31 as they were read; the mark is written
    // again in case `kept` lacks it.
    StartupTailBytes b = kept;
    std::copy(kTailMark.begin(), kTailMark.end(), b.begin());
    put<int16_t>(b, 4, c.BatchWorkers);
    return b;
}

void decodeStartupTail(const StartupTailBytes& b, StartupConfig& c) {
    c.BatchWorkers = get<int16_t>(std::span<const uint8_t, kStartupTailSize>(b), 4);
}

} // namespace tl
