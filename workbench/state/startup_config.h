#pragma once
// StartupConfig: the one settings record of the program (window size and state, splitter
// positions, last folders, output choices) and its 1,058-byte file image: the fields in the
// order below, packed, numbers little-endian, texts 256 bytes each, filled up with blanks.
// Settings the record has no room for follow it in a block of 32 bytes of their own (the
// tail), which a build that does not know them keeps unread, as it keeps whatever follows the
// record; a file without the block gives their defaults.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tl {

// A text field of 256 bytes: the text left-aligned, blank-filled; a longer text is cut (at a
// character boundary of its UTF-8, so no character is split). Readers trim the blanks they need
// to.
class FixedText {
public:
    static constexpr size_t kSize = 256;

    FixedText() : bytes_(kSize, ' ') {}
    explicit FixedText(std::string_view text) : FixedText() { assign(text); }

    void assign(std::string_view text);
    // The field exactly as stored: the first 256 bytes, blank-filled when fewer.
    static FixedText fromStored(std::string_view bytes);
    // All 256 bytes, blanks included.
    const std::string& raw() const { return bytes_; }
    // Blanks removed at both ends, or at the end only.
    std::string trimmed() const;
    std::string trimmedRight() const;

    bool operator==(const FixedText&) const = default;

private:
    std::string bytes_;
};

struct StartupConfig {
    FixedText OutputName;        //    0: generic name of the output files
    FixedText SourceFolder;      //  256: last folder of the folder tree
    FixedText DestFolder;        //  512: destination folder of the last batch run
    FixedText DialogFolder;      //  768: initial folder of the list-file dialogs
    int16_t FormatIndex = 0;     // 1024: output format position, -1 none
    uint8_t Overwrite = 0;       // 1026: check value 0, 1 or 2
    int16_t Maximized = 0;       // 1027: -1 maximized at close; any non-zero counts
    int32_t WindowWidth = 0;     // 1029: outer width in twips
    int32_t WindowHeight = 0;    // 1033: outer height in twips
    int32_t SplitBs11 = 0;       // 1037: percent
    int32_t SplitBs13 = 0;       // 1041
    int32_t SplitBs12 = 0;       // 1045
    int32_t SplitBs21 = 0;       // 1049
    int32_t SplitBs14 = 0;       // 1053
    uint8_t ShowDestination = 0; // 1057: check value
    // In the tail:
    int16_t BatchWorkers = 0; // 4: pictures at once in a batch; 0 for as many as the cores give

    bool operator==(const StartupConfig&) const = default;
};

inline constexpr size_t kStartupConfigSize = 1058;
using StartupConfigBytes = std::array<uint8_t, kStartupConfigSize>;

// The tail: "TLx1", then the fields at the offsets above; the bytes no field uses are zero when
// the block is first written and kept as they are afterwards (a later build's fields).
inline constexpr size_t kStartupTailSize = 32;
using StartupTailBytes = std::array<uint8_t, kStartupTailSize>;
// A block of ours: it begins with the mark.
bool isStartupTail(std::span<const uint8_t> bytes);
// The mark and zeros.
StartupTailBytes freshStartupTail();
// The tail's fields written over `kept`, a block as read or a fresh one.
StartupTailBytes encodeStartupTail(const StartupConfig& config, const StartupTailBytes& kept);
// The tail's fields of the config from a block of ours.
void decodeStartupTail(const StartupTailBytes& bytes, StartupConfig& config);

// The record of a first start: "Sample", the program's folder in the three folder fields,
// JPEG good quality, both boxes ticked, 960 x 720 pixels (every step page whole, nothing to
// scroll), the splitters at 30, 50, 75, 50, 30.
StartupConfig defaultStartupConfig(const std::string& programFolder);

StartupConfigBytes encodeStartupConfig(const StartupConfig& config);
StartupConfig decodeStartupConfig(std::span<const uint8_t, kStartupConfigSize> bytes);

} // namespace tl
