#include "workbench/state/startup_config.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tl {
namespace {

// The record's bytes written out by hand from the field table: texts blank-filled to 256
// bytes, then the numbers little-endian at offsets 1024 to 1057.
std::vector<uint8_t> handWritten(const std::string& name, const std::string& source,
                                 const std::string& dest, const std::string& dialog,
                                 std::vector<uint8_t> numbers) {
    std::vector<uint8_t> b;
    for (const std::string* text : {&name, &source, &dest, &dialog}) {
        b.insert(b.end(), text->begin(), text->end());
        b.insert(b.end(), 256 - text->size(), ' ');
    }
    b.insert(b.end(), numbers.begin(), numbers.end());
    return b;
}

std::vector<uint8_t> bytesOf(const StartupConfigBytes& b) {
    return {b.begin(), b.end()};
}

TEST(StartupConfigRecord, DefaultsMatchTheHandWrittenFile) {
    const std::vector<uint8_t> golden =
        handWritten("Sample", "/opt/tessaloom", "/opt/tessaloom", "/opt/tessaloom",
                    {
                        0x06, 0x00,             // 1024 FormatIndex 6, "JPEG - Good Quality"
                        0x01,                   // 1026 Overwrite ticked
                        0x00, 0x00,             // 1027 Maximized 0
                        0x40, 0x38, 0x00, 0x00, // 1029 WindowWidth 14400 twips (960 pixels)
                        0x30, 0x2A, 0x00, 0x00, // 1033 WindowHeight 10800 twips (720 pixels)
                        0x1E, 0x00, 0x00, 0x00, // 1037 SplitBs11 30
                        0x32, 0x00, 0x00, 0x00, // 1041 SplitBs13 50
                        0x4B, 0x00, 0x00, 0x00, // 1045 SplitBs12 75
                        0x32, 0x00, 0x00, 0x00, // 1049 SplitBs21 50
                        0x1E, 0x00, 0x00, 0x00, // 1053 SplitBs14 30
                        0x01,                   // 1057 ShowDestination ticked
                    });
    ASSERT_EQ(golden.size(), 1058u);
    EXPECT_EQ(bytesOf(encodeStartupConfig(defaultStartupConfig("/opt/tessaloom"))), golden);
}

TEST(StartupConfigRecord, EveryFieldAtItsOffset) {
    // Values that tell every field apart, negative ones included, so a swapped or shifted
    // field shows.
    const std::vector<uint8_t> golden =
        handWritten("  Holiday  ", "/home/ann/in", "/home/ann/out/", "\t/home/ann",
                    {
                        0xFF, 0xFF,             // FormatIndex -1, no choice
                        0x02,                   // Overwrite grey
                        0x05, 0x00,             // Maximized 5 (any non-zero counts)
                        0xFE, 0xFF, 0xFF, 0xFF, // WindowWidth -2
                        0x00, 0x00, 0x00, 0x80, // WindowHeight INT32_MIN
                        0x0B, 0x00, 0x00, 0x00, // SplitBs11 11
                        0x0D, 0x00, 0x00, 0x00, // SplitBs13 13
                        0x0C, 0x00, 0x00, 0x00, // SplitBs12 12
                        0x15, 0x00, 0x00, 0x00, // SplitBs21 21
                        0x0E, 0x01, 0x00, 0x00, // SplitBs14 270
                        0xFF,                   // ShowDestination 255
                    });
    StartupConfig c;
    c.OutputName.assign("  Holiday  ");
    c.SourceFolder.assign("/home/ann/in");
    c.DestFolder.assign("/home/ann/out/");
    c.DialogFolder.assign("\t/home/ann");
    c.FormatIndex = -1;
    c.Overwrite = 2;
    c.Maximized = 5;
    c.WindowWidth = -2;
    c.WindowHeight = INT32_MIN;
    c.SplitBs11 = 11;
    c.SplitBs13 = 13;
    c.SplitBs12 = 12;
    c.SplitBs21 = 21;
    c.SplitBs14 = 270;
    c.ShowDestination = 255;
    EXPECT_EQ(bytesOf(encodeStartupConfig(c)), golden);

    StartupConfigBytes raw;
    std::copy(golden.begin(), golden.end(), raw.begin());
    const StartupConfig back = decodeStartupConfig(raw);
    EXPECT_EQ(back, c);
    // Readers trim blanks, and only blanks.
    EXPECT_EQ(back.OutputName.trimmed(), "Holiday");
    EXPECT_EQ(back.DestFolder.trimmed(), "/home/ann/out/");
    EXPECT_EQ(back.DialogFolder.trimmedRight(), "\t/home/ann");
}

TEST(StartupConfigRecord, ExtremesRoundTrip) {
    StartupConfig c;
    c.OutputName.assign(std::string(256, 'n'));
    c.SourceFolder.assign(std::string(255, 's') + "\xC3\xA9"); // é does not fit: cut before it
    c.DestFolder.assign(std::string(300, 'd'));
    c.DialogFolder.assign("");
    c.FormatIndex = INT16_MIN;
    c.Overwrite = 0;
    c.Maximized = INT16_MAX;
    c.WindowWidth = INT32_MAX;
    c.WindowHeight = 0;
    c.SplitBs11 = -1;
    c.SplitBs13 = INT32_MIN;
    c.SplitBs12 = INT32_MAX;
    c.SplitBs21 = 0;
    c.SplitBs14 = 100;
    c.ShowDestination = 0;
    EXPECT_EQ(decodeStartupConfig(encodeStartupConfig(c)), c);

    EXPECT_EQ(c.OutputName.raw(), std::string(256, 'n'));
    EXPECT_EQ(c.SourceFolder.raw(), std::string(255, 's') + " ");
    EXPECT_EQ(c.DestFolder.raw(), std::string(256, 'd'));
    EXPECT_EQ(c.DialogFolder.raw(), std::string(256, ' '));
    EXPECT_EQ(c.DialogFolder.trimmed(), "");
}

TEST(StartupConfigRecord, TextsCutOnCharacters) {
    // 254 ASCII bytes and a three-byte character: the character would end at byte 257.
    FixedText t(std::string(254, 'a') + "\xE2\x82\xAC");
    EXPECT_EQ(t.raw(), std::string(254, 'a') + "  ");
    // Exactly filling the field keeps the character.
    FixedText fits(std::string(253, 'a') + "\xE2\x82\xAC");
    EXPECT_EQ(fits.trimmed(), std::string(253, 'a') + "\xE2\x82\xAC");
    // Bytes that are no UTF-8 at all are cut at 256.
    FixedText junk(std::string(300, '\x80'));
    EXPECT_EQ(junk.raw(), std::string(256, '\x80'));
}

// The tail: the mark, the number of pictures at once little-endian at 4, and every other byte
// as the block held it (a later build's fields) or zero in a fresh one; a block without the mark
// is not ours.
TEST(StartupConfigTail, FieldsAtTheirOffsetsAndOtherBytesKept) {
    StartupConfig c = defaultStartupConfig("/x");
    EXPECT_EQ(c.BatchWorkers, 0);
    c.BatchWorkers = -3; // stored as it is; the window refuses what it cannot show
    const StartupTailBytes fresh = encodeStartupTail(c, freshStartupTail());
    StartupTailBytes golden{'T', 'L', 'x', '1', 0xFD, 0xFF};
    EXPECT_EQ(fresh, golden);

    StartupTailBytes later{};
    for (size_t i = 0; i < later.size(); ++i) later[i] = uint8_t(0xA0 + i);
    c.BatchWorkers = 0x0203;
    golden = later;
    golden[0] = 'T', golden[1] = 'L', golden[2] = 'x', golden[3] = '1';
    golden[4] = 0x03, golden[5] = 0x02;
    EXPECT_EQ(encodeStartupTail(c, later), golden);

    StartupConfig read;
    decodeStartupTail(golden, read);
    EXPECT_EQ(read.BatchWorkers, 0x0203);
    EXPECT_TRUE(isStartupTail(golden));
    EXPECT_FALSE(isStartupTail(later));
    EXPECT_FALSE(isStartupTail(std::span<const uint8_t>(golden.data(), 31)));
}

} // namespace
} // namespace tl
