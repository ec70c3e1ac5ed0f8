// Function list files: the golden record written by hand, a file the program writes compared
// byte for byte, the round trip to the same basket and the same preview, and every file the
// loader refuses while the basket stays as it was.
#include "workbench/steps/function_list_file.h"

#include "platform/core/file_io.h"
#include "tests/workbench/steps/steps_test_util.h"
#include "tests/workbench/workbench_files.h"
#include "workbench/state/sample_picture.h"

#include <bit>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Bytes from hexadecimal pairs ("32 00 FF").
std::string hex(const std::string& pairs) {
    // Each whitespace-separated token is read in base 16 and becomes one byte.
    std::istringstream in(pairs);
    std::string out, pair;
    while (in >> pair) out += char(std::stoi(pair, nullptr, 16));
    return out;
}

// Padding for the fixed-width text fields of a record.
std::string blanks(size_t n) {
    return std::string(n, ' ');
}

// The example of a basket whose only step is Brightness 50, colours 0 and 255, option off, no
// style name, picked at (100, 87).
const std::string kBrightnessRecord = "Brightness" + blanks(20) + "1" + blanks(29) +
                                      hex("32 00 00 00  00 00 00 00  00 00 00 00") +
                                      hex("00 00 00 00  FF 00 00 00  00 00") + blanks(30) +
                                      hex("00 00 C8 42  00 00 AE 42  01 00 00 00");

// Glass with every kind of value; record 2.
const std::string kGlassRecord = "Glass" + blanks(25) + "39" + blanks(28) +
                                 hex("FF FF FF FF  00 00 00 00  70 11 01 00") +
                                 hex("DD EE FF 00  C0 00 00 00  FF FF") + "vertical" + blanks(22) +
                                 hex("00 00 C5 42  00 00 40 C0  02 00 00 00");

// The golden records hold these values. Each record is 124 bytes, laid out as follows. Bytes 0 to
// 29 hold the name, padded with spaces. Bytes 30 to 59 hold the FunctionId as decimal text. Bytes
// 60 to 71 hold the three parameters as little-endian int32, and bytes 72 to 79 hold the two
// colours. Bytes 80 and 81 hold the option. Bytes 82 to 111 hold the pattern. Bytes 112 to 119
// hold the pick x and y as little-endian floats. Bytes 120 to 123 hold the 1-based record number.
const FunctionStep kBrightness{"Brightness", 1, {50, 0, 0}, {0, 255}, false, "", 100, 87};
// In the Glass record, FF FF FF FF is -1, 70 11 01 00 is 70000, DD EE FF 00 is 0x00FFEEDD and C0
// is 192. An option of FF FF reads as true.
const FunctionStep kGlass{"Glass", 39,         {-1, 0, 70000}, {0x00FFEEDD, 192},
                          true,    "vertical", 98.5f,          -3};

// Turns the text of a record into the byte vector that the decoder and the encoder use.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Each test gets a temporary folder and the sample picture in the engine. OriginalBits is kept to
// compare previews against.
class ListFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(state.picture.SetPicture(SamplePicture()));
        state.picture.handToEngine();
        state.params.PanelReady = true;
        original = state.picture.OriginalBits;
    }
    // Writes the bytes under the given name in the temporary folder and returns the path, so a
    // test can build a file in one expression.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(test::writeFile(path, bytes));
        return path;
    }
    void add(int32_t node, std::array<int32_t, 3> params,
             const catalogue::SwapFlags& swapBoxes = {}) {
        ASSERT_TRUE(test::previewThenAdd(state, basket, node, params, false, swapBoxes));
    }

    test::TempDir dir;
    WorkbenchState state;
    FunctionBasket basket;
    StepHooks hooks;
    PixelArray original;
};

TEST(FunctionListRecords, TheGoldenRecordsReadAndWriteByteForByte) {
    // Both records must be exactly 124 bytes before their contents mean anything.
    ASSERT_EQ(kBrightnessRecord.size(), 124u);
    ASSERT_EQ(kGlassRecord.size(), 124u);
    const auto steps = DecodeFunctionList(bytesOf(kBrightnessRecord + kGlassRecord));
    ASSERT_TRUE(steps);
    EXPECT_EQ(*steps, (std::vector<FunctionStep>{kBrightness, kGlass}));
    EXPECT_EQ(EncodeFunctionList({kBrightness, kGlass}), bytesOf(kBrightnessRecord + kGlassRecord));
}

TEST(FunctionListRecords, TextsAreCutOnWritingAndTrimmedOnReading) {
    FunctionStep step = kBrightness;
    step.name = std::string(29, 'n') + "XY";
    step.Pattern = " " + std::string(31, 'p');
    const std::vector<uint8_t> bytes = EncodeFunctionList({step});
    ASSERT_EQ(bytes.size(), 124u);
    // A 31-character name is cut to its first 30 characters, so the trailing Y is lost.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 30), std::string(29, 'n') + "X");
    // The pattern keeps its leading space when written and is cut to 30 bytes at offset 82.
    EXPECT_EQ(std::string(bytes.begin() + 82, bytes.begin() + 112), " " + std::string(29, 'p'));
    std::string record = kBrightnessRecord;
    record.replace(0, 30, "  Replace Hue & Stretch       ");
    // The id is read past its leading spaces and its leading zero, so "017" gives 17.
    record.replace(30, 30, "   017" + blanks(24));
    record.replace(82, 30, " slanting" + blanks(21));
    record.replace(80, 2, hex("00 80")); // any P6 but 0 is True
    const auto back = DecodeFunctionList(bytesOf(record));
    ASSERT_TRUE(back);
    // Reading trims spaces on both sides of the name and the pattern.
    EXPECT_EQ(back->at(0).name, "Replace Hue & Stretch");
    EXPECT_EQ(back->at(0).FunctionId, 17);
    EXPECT_EQ(back->at(0).Pattern, "slanting");
    EXPECT_TRUE(back->at(0).OptionFlag);
}

// Records = length / 124 rounded half to even: 310 bytes (2.5 records) give 2 steps, 434 (3.5)
// give 4. A partial last record reads zero past the end of the file and is checked as any
// other.
TEST(FunctionListRecords, APartialLastRecordReadsZeroPastTheEnd) {
    // Two copies of these three records are enough bytes for every size below. Each case reads
    // only a prefix of them.
    const std::string three = kBrightnessRecord + kGlassRecord + kBrightnessRecord;
    // Brightness cut within P1 (50 fits in its first byte); Glass cut after 4 bytes of its style
    // name.
    FunctionStep cutBrightness{"Brightness", 1, {50, 0, 0}, {0, 0}, false, "", 0, 0};
    FunctionStep cutGlass = kGlass;
    cutGlass.Pattern = "vert";
    cutGlass.PickPixelX = cutGlass.PickPixelY = 0;
    const struct {
        size_t size;
        std::vector<FunctionStep> steps;
    } cases[] = {
        {0, {}},
        {62, {}}, // half a record after none: the even count is 0
        {63, {cutBrightness}},
        {124, {kBrightness}},
        // Glass cut after 2 bytes of P1 (FF FF, then zeros).
        {186, {kBrightness, FunctionStep{"Glass", 39, {65535, 0, 0}, {0, 0}, false, "", 0, 0}}},
        {124 + 86, {kBrightness, cutGlass}},
        {310, {kBrightness, kGlass}},
        {372, {kBrightness, kGlass, kBrightness}},
        {434, {kBrightness, kGlass, kBrightness, cutBrightness}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto decoded = DecodeFunctionList(bytesOf((three + three).substr(0, c.size)));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.steps);
    }
    // A partial record that is no step refuses the file.
    std::string bad = three + kBrightnessRecord.substr(0, 62);
    // Offset 372 + 30 is the id of the partial fourth record. An id of 71 is refused there, just
    // as it would be in a whole record.
    bad.replace(372 + 30, 2, "71");
    EXPECT_FALSE(DecodeFunctionList(bytesOf(bad)));
}

TEST(FunctionListRecords, RecordsThatAreNoStepRefuseTheFile) {
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Packs a float as its four bytes in little-endian order, to match the pick point fields at
    // 112 and 116.
    auto single = [](float f) {
        const uint32_t u = std::bit_cast<uint32_t>(f);
        return std::string{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    };
    const Case cases[] = {
        {"id beyond the catalogue", 30, "71" + blanks(28)},
        {"negative id", 30, "-1" + blanks(28)},
        {"signed id", 30, "+1" + blanks(28)},
        {"no number", 30, "Brightness" + blanks(20)},
        {"no id", 30, blanks(30)},
        {"two numbers", 30, "1 2" + blanks(27)},
        {"huge id", 30, "4294967297" + blanks(20)},
        {"pick x not a number", 112, single(nan)},
        {"pick y infinite", 116, single(-inf)},
    };
    for (const Case& c : cases) {
        // The first record stays valid and only the second one is spoiled, so the whole file must
        // be refused because of one bad record.
        std::string second = kGlassRecord;
        second.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_FALSE(DecodeFunctionList(bytesOf(kBrightnessRecord + second))) << c.what;
    }
    // Ids without a tree node are steps all the same.
    for (const char* id : {"13", "63", "0", "070"}) {
        std::string record = kBrightnessRecord;
        // Each id is padded back to the field's 30 bytes. "070" is accepted with its leading zero,
        // like "017".
        record.replace(30, 30, id + blanks(30 - std::string(id).size()));
        EXPECT_TRUE(DecodeFunctionList(bytesOf(record))) << id;
    }
    // More records than the step table holds.
    std::string many;
    for (int i = 0; i < 32768; ++i) many += kBrightnessRecord;
    // Dropping the first record leaves 32767 records, the most the step table holds. All 32768
    // records are refused.
    EXPECT_TRUE(DecodeFunctionList(bytesOf(many.substr(124))));
    EXPECT_FALSE(DecodeFunctionList(bytesOf(many)));
}

TEST_F(ListFile, SavesTheGoldenFileAndLoadsItIntoTheBasket) {
    ASSERT_EQ(basket.Replace({kBrightness}), BasketFollowUp::Nothing);
    const std::string path = dir.file("golden.kfl");
    // The file already holds five records' worth of bytes. After saving, it must hold exactly one
    // record, so the save replaces the file rather than writing over its start.
    ASSERT_TRUE(test::writeFile(path, std::string(5 * 124, 'o'))); // a longer list before
    // SaveFunctionList gives nothing on success and a message on failure.
    EXPECT_FALSE(SaveFunctionList(basket, path));
    EXPECT_EQ(test::readFile(path), kBrightnessRecord);

    FunctionBasket loaded;
    const FunctionListLoad out = LoadFunctionList(state, loaded, path, hooks);
    EXPECT_FALSE(out.message);
    // A loaded list is replayed and repainted directly. The preview and the engine show Brightness
    // 50 applied to the original.
    EXPECT_EQ(out.repaint, Repaint::Direct);
    EXPECT_EQ(loaded.Entries(), (std::vector<BasketEntry>{{"Brightness", 1}}));
    EXPECT_EQ(loaded.Steps(), std::vector<FunctionStep>{kBrightness});
    const PixelArray shown =
        test::directCall(original, [](cBitFilter& e) { return e.BRIGHTNESS(50); });
    EXPECT_TRUE(state.picture.PreviewBits == shown);
    EXPECT_TRUE(state.picture.cFilter.bitsRef() == shown);
}

// Build, reorder, remove, save, start over, load: the same chain and the same preview pixels.
TEST_F(ListFile, ARoundTripGivesTheSameBasketAndTheSamePreview) {
    state.params.Pattern = "vertical";
    add(66, {1, 0, 0});                                // Glass, variant 1
    add(50, {2, 0, 1}, {.gInv = true, .bKill = true}); // Swap RGB
    state.pick.PickPixelX = 98.5f;
    state.pick.PickPixelY = 40;
    add(68, {60, 30, 0}); // Lens
    add(12, {1, 0, 0});   // Blur
    // Blur is moved up, giving Glass, Swap RGB, Blur, Lens. Then Glass is moved down, giving Swap
    // RGB, Glass, Blur, Lens. Removing index 3 drops Lens.
    basket.Select(3);
    ASSERT_EQ(basket.MoveUp(), BasketFollowUp::PreviewChain);
    basket.Select(0);
    ASSERT_EQ(basket.MoveDown(), BasketFollowUp::PreviewChain);
    basket.Select(3);
    ASSERT_EQ(CarryOut(basket.RemoveSelected(), state, basket, hooks), Repaint::ThroughPreview);
    const PixelArray chain = state.picture.PreviewBits;
    const std::vector<FunctionStep> steps = basket.Steps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].name, "Swap RGB");
    EXPECT_EQ(steps[1].name, "Glass");
    EXPECT_EQ(steps[2].name, "Blur");

    // The extension is written in capitals, and the file must still load later.
    const std::string path = dir.file("chain.KFL");
    ASSERT_FALSE(SaveFunctionList(basket, path));
    // Three steps give 3 x 124 = 372 bytes.
    EXPECT_EQ(fs::file_size(path), 3u * 124u);
    ASSERT_EQ(CarryOut(basket.Clear(), state, basket, hooks), Repaint::ThroughPreview);
    ASSERT_TRUE(state.picture.PreviewBits == original);

    const FunctionListLoad out = LoadFunctionList(state, basket, path, hooks);
    EXPECT_FALSE(out.message);
    EXPECT_EQ(out.repaint, Repaint::Direct);
    // Loading into the cleared basket restores the same steps, and their replay gives the same
    // pixels as before the save.
    EXPECT_EQ(basket.Steps(), steps);
    EXPECT_TRUE(state.picture.PreviewBits == chain);
}

TEST_F(ListFile, RefusedFilesLeaveTheBasketAsItWas) {
    const UserMessage invalid{"This is  not a valid Function List!", "Invalid Functions List",
                              MessageIcon::Critical};
    const std::string typed = dir.file("typed without extension");
    ASSERT_EQ(basket.Replace({kBrightness}), BasketFollowUp::Nothing);
    // A name without the extension is saved exactly as typed, but loading it is refused.
    ASSERT_FALSE(SaveFunctionList(basket, typed));
    ASSERT_TRUE(fs::exists(typed)); // saved as typed
    // A folder and a pipe both carry the .kfl name, so only what they are, and not their
    // extension, refuses them.
    fs::create_directory(dir.file("folder.kfl"));
    ASSERT_EQ(mkfifo(dir.file("pipe.kfl").c_str(), 0600), 0);
    std::string badId = kBrightnessRecord;
    badId.replace(30, 2, "99");
    const std::vector<std::string> refused = {
        typed,
        file("list.kfl.txt", kBrightnessRecord),
        dir.file("folder.kfl"),
        dir.file("pipe.kfl"),
        file("bad id.kfl", kGlassRecord + badId),
        file("too long.kfl", std::string(32768 * 124, ' ')),
    };
    // The basket holds Glass and shows its result, so each refusal can be checked against that
    // picture.
    ASSERT_TRUE(basket.Replace({kGlass}));
    ASSERT_EQ(ShowChainResult(state, basket, hooks), Repaint::Direct);
    const PixelArray shown = state.picture.PreviewBits;
    for (const std::string& path : refused) {
        const FunctionListLoad out = LoadFunctionList(state, basket, path, hooks);
        // Every refused file gets the same critical message and no repaint. The basket, the
        // preview and the engine keep the Glass step and its result.
        EXPECT_EQ(out.message, invalid) << path;
        EXPECT_EQ(out.repaint, Repaint::None) << path;
        EXPECT_EQ(basket.Steps(), std::vector<FunctionStep>{kGlass}) << path;
        EXPECT_TRUE(state.picture.PreviewBits == shown) << path;
        EXPECT_TRUE(state.picture.cFilter.bitsRef() == shown) << path;
    }
}

TEST_F(ListFile, AnEmptyOrMissingListEmptiesTheBasket) {
    const std::string empty = file("empty.kfl", "");
    for (const std::string& path : {empty, dir.file("never written.kfl")}) {
        // The basket is filled again before each path, so each load has something to empty.
        ASSERT_EQ(basket.Replace({kBrightness}), BasketFollowUp::Nothing);
        ASSERT_EQ(ShowChainResult(state, basket, hooks), Repaint::Direct);
        const FunctionListLoad out = LoadFunctionList(state, basket, path, hooks);
        EXPECT_FALSE(out.message) << path;
        // An empty file and a path with no file both count as an empty list. The basket is emptied
        // and the original is shown through the preview, with no message.
        EXPECT_EQ(out.repaint, Repaint::ThroughPreview) << path;
        EXPECT_TRUE(basket.Empty()) << path;
        EXPECT_EQ(basket.Ltray().RowCount(), 0) << path;
        EXPECT_TRUE(state.picture.PreviewBits == original) << path;
        EXPECT_TRUE(state.picture.cFilter.bitsRef() == original) << path;
    }
    // An empty basket stays empty and nothing is repainted.
    EXPECT_EQ(LoadFunctionList(state, basket, empty, hooks).repaint, Repaint::None);
}

TEST_F(ListFile, AnEmptyBasketWritesNothingAndAFailedSaveIsReported) {
    // An empty basket writes no file and gives no message.
    EXPECT_FALSE(SaveFunctionList(basket, dir.file("empty.kfl")));
    EXPECT_FALSE(fs::exists(dir.file("empty.kfl")));

    ASSERT_EQ(basket.Replace({kBrightness, kGlass}), BasketFollowUp::Nothing);
    const auto missingFolder = SaveFunctionList(basket, dir.file("gone/list.kfl"));
    // A folder that does not exist gives a critical message whose text starts with the fixed
    // prefix.
    ASSERT_TRUE(missingFolder);
    EXPECT_EQ(missingFolder->icon, MessageIcon::Critical);
    EXPECT_EQ(missingFolder->title, "Function List Not Saved");
    EXPECT_EQ(missingFolder->text.rfind("The Function List could not be saved: ", 0), 0u);

    const std::string old = file("old.kfl", kGlassRecord);
    // Two records need 248 bytes, so a write limit of 200 makes the save fail partway.
    setWriteLimitForTests(200);
    const auto full = SaveFunctionList(basket, old);
    setWriteLimitForTests(std::nullopt);
    EXPECT_TRUE(full);
    // The failed save leaves the old file's Glass record intact, so the old list is not half
    // replaced.
    EXPECT_EQ(test::readFile(old), kGlassRecord);
}

} // namespace
} // namespace tl
