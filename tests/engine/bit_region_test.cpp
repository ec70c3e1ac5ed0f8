/*
 * Exercises cBitRegion, which keeps a main rectangle, an optional selection region with a
 * zoom-scaled copy, and a flat list of int32 words that describes the selection. The words are an
 * eight-word header (header size 32, type 1, rectangle count, rectangle bytes, bounding box)
 * followed by four words per rectangle. The Init, Invert, Offset and Crop tests check that the
 * region and its words move together. The file tests check that SaveToFile writes exactly those
 * words, and that LoadFromFile accepts a file only when its header agrees with its length and
 * rectangles, keeping the old selection otherwise.
 */
#include "engine/bit_region.h"
#include "tests/support/small_disk.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Reads a region's bounding box into a value-initialised Rect, so expectations can compare whole
// rectangles with Rect literals.
Rect boxOf(HRGN h) {
    Rect r{};
    GetRgnBox(h, r);
    return r;
}

class RegionFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the run's random seed with the test name, so tests sharing this
        // fixture never write into each other's folder.
        dir_ = fs::temp_directory_path() /
               ("tl_region_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Removes the folder together with everything a test left in it, including links, pipes and
    // subfolders.
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Writes each word as four bytes, lowest first, which is the layout of SaveToFile's files; 16,
    // for example, becomes 10 00 00 00. extra appends bytes of value 1 so that a file can end off
    // a word boundary.
    void writeWords(const std::string& p, const std::vector<int32_t>& words, size_t extra = 0) {
        std::ofstream out(p, std::ios::binary);
        for (int32_t w : words)
            for (int k = 0; k < 4; ++k) out.put(char(uint32_t(w) >> (8 * k)));
        for (size_t i = 0; i < extra; ++i) out.put('\x01');
    }
    fs::path dir_;
};

// Init alone gives a main rectangle and no selection: Region() is a zero handle, and the word list
// is empty rather than a header with count 0.
TEST(BitRegion, InitMakesMainRectangleWithoutSelection) {
    cBitRegion r;
    r.Init(0, 0, 200, 174);
    EXPECT_EQ(boxOf(r.RegionMain()), (Rect{0, 0, 200, 174}));
    EXPECT_EQ(r.Region(), 0u);
    EXPECT_TRUE(r.IsEmptyRegion());
    EXPECT_EQ(r.GetDataCount(), 0);
}

// regionOf returning null shows that the second Init deleted the first main rectangle rather than
// only replacing the handle.
TEST(BitRegion, InitAgainDeletesTheOldMainRectangle) {
    cBitRegion r;
    r.Init(0, 0, 10, 10);
    const HRGN old = r.RegionMain();
    r.Init(0, 0, 20, 20);
    EXPECT_EQ(regionOf(old), nullptr);
    EXPECT_FALSE(PtInRegion(old, 1, 1));
    EXPECT_NE(r.RegionMain(), old);
}

// With no selection, Invert selects the whole main rectangle, giving one rectangle whose bounding
// box and only entry are both (0, 0, 8, 6). Inverting again empties the selection, and the words
// shrink to a header with count 0.
TEST(BitRegion, InvertTwiceGivesMainThenEmpty) {
    cBitRegion r;
    r.Init(0, 0, 8, 6);
    r.Invert();
    EXPECT_EQ(boxOf(r.Region()), (Rect{0, 0, 8, 6}));
    EXPECT_EQ(r.GetData(), (std::vector<int32_t>{32, 1, 1, 16, 0, 0, 8, 6, 0, 0, 8, 6}));
    r.Invert();
    EXPECT_TRUE(r.IsEmptyRegion());
    EXPECT_EQ(r.GetData(), (std::vector<int32_t>{32, 1, 0, 0, 0, 0, 0, 0}));
}

// Offset moves the words as well as the region: the box (0, 0, 8, 6) shifted by (5, -3) becomes
// (5, -3, 13, 3), and BoundRect reports the same box. Crop then intersects it with the main
// rectangle, which cuts the top to 0 and the right to 8.
TEST(BitRegion, OffsetMovesSelectionAndItsData) {
    cBitRegion r;
    r.Init(0, 0, 8, 6);
    r.Invert();
    r.Offset(5, -3);
    const auto d = r.GetData();
    EXPECT_EQ(std::vector<int32_t>(d.begin() + 4, d.begin() + 8),
              (std::vector<int32_t>{5, -3, 13, 3}));
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(r.BoundRect(x1, y1, x2, y2));
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{5, -3, 13, 3}));
    r.Crop(); // back inside the main rectangle
    EXPECT_EQ(boxOf(r.Region()), (Rect{5, 0, 8, 3}));
}

// setRegion takes its own copy, so the caller's handle can be deleted at once. RegionScaled
// multiplies the coordinates by the zoom factor: 3 × 2 gives 6, and 3 × 0.5 gives 1.5. A negative
// factor is held as 0.01, and after setting 0 the scaled box equals the unscaled one.
TEST(BitRegion, ZoomScalesWithHalfToEven) {
    cBitRegion r;
    r.Init(0, 0, 10, 10);
    HRGN sel = CreateRectRgn(0, 0, 3, 3);
    r.setRegion(sel);
    DeleteObject(sel); // the object keeps its own copy
    EXPECT_EQ(boxOf(r.Region()), (Rect{0, 0, 3, 3}));
    r.setZoomFactor(2.0f);
    EXPECT_EQ(boxOf(r.RegionScaled()), (Rect{0, 0, 6, 6}));
    r.setZoomFactor(0.5f);
    EXPECT_EQ(boxOf(r.RegionScaled()), (Rect{0, 0, 2, 2})); // 1.5 rounds to 2
    r.setZoomFactor(-1.0f);
    EXPECT_FLOAT_EQ(r.zoomFactor(), 0.01f);
    r.setZoomFactor(0.0f);
    EXPECT_EQ(boxOf(r.RegionScaled()), (Rect{0, 0, 3, 3}));
}

// Without a selection, BoundRect returns false and writes none of its four outputs.
TEST(BitRegion, BoundRectWithoutSelectionLeavesArguments) {
    cBitRegion r;
    r.Init(0, 0, 5, 5);
    int32_t a = 1, b = 2, c = 3, d = 4;
    EXPECT_FALSE(r.BoundRect(a, b, c, d));
    EXPECT_EQ((std::vector<int32_t>{a, b, c, d}), (std::vector<int32_t>{1, 2, 3, 4}));
}

// brush(3) starts with row 3 of brush 0 and ends with its row 2, so each brush k is brush 0 with
// its rows turned k places. RotateBrush advances brushPhase, which wraps from 7 back to 0 after
// eight calls.
TEST(BitRegion, RotateBrushCyclesThroughEightShiftedPatterns) {
    cBitRegion r;
    EXPECT_EQ(r.brush(0).rows,
              (std::array<uint8_t, 8>{0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1}));
    EXPECT_EQ(r.brush(3).rows[0], 0x1E);
    EXPECT_EQ(r.brush(3).rows[7], 0x3C);
    for (int i = 0; i < 7; ++i) r.RotateBrush();
    EXPECT_EQ(r.brushPhase(), 7);
    r.RotateBrush();
    EXPECT_EQ(r.brushPhase(), 0);
}

// At zoom 0.5 the 10 × 10 selection is drawn as 5 × 5, with its corner moved to (2, 3). Its
// outline therefore runs from (2, 3) to (6, 7), while nothing is drawn off the outline.
TEST(BitRegion, DrawToDcFramesTheScaledSelectionAtTheOffset) {
    cBitRegion r;
    r.Init(0, 0, 10, 10);
    r.Invert();
    r.setZoomFactor(0.5f); // 5 x 5
    PixelSurface dc(12, 12);
    dc.textColor = 0x0000FF;
    dc.bkColor = 0x00FF00;
    r.DrawToDC(dc, 2, 3);
    EXPECT_NE(dc.pixel(2, 3), 0u);
    EXPECT_NE(dc.pixel(6, 7), 0u);
    EXPECT_EQ(dc.pixel(4, 5), 0u); // inside
    EXPECT_EQ(dc.pixel(7, 3), 0u); // past the right edge
    // Pixel (2, 3) takes bit 2 of row 3 of brush 0 (0x1E): 0, the text colour.
    EXPECT_EQ(dc.pixel(2, 3), 0x0000FFu);
    EXPECT_EQ(boxOf(r.RegionScaled()), (Rect{0, 0, 5, 5})); // moved back
}

// liveRegionCount counts region objects still alive. After Init and Invert the object holds three;
// Clear releases all of them, and the destructor releases the ones made after the second Init.
TEST(BitRegion, ClearAndReleaseDeleteEveryOwnedRegion) {
    const size_t before = liveRegionCount();
    {
        cBitRegion r;
        r.Init(0, 0, 10, 10);
        r.Invert();
        EXPECT_EQ(liveRegionCount(), before + 3);
        r.Clear();
        EXPECT_EQ(liveRegionCount(), before);
        r.Init(0, 0, 4, 4);
        r.Invert();
    }
    EXPECT_EQ(liveRegionCount(), before);
}

// Uniting two overlapping rectangles gives a selection of several rectangles. The file holds
// exactly the word list at four bytes per word, and loading it into a second object reproduces
// both the words and the region.
TEST_F(RegionFile, SaveThenLoadReproducesSelectionAndData) {
    cBitRegion a;
    a.Init(0, 0, 10, 10);
    HRGN l = CreateRectRgn(1, 1, 4, 8), rr = CreateRectRgn(3, 2, 9, 5);
    CombineRgn(l, l, rr, RegionOp::Or);
    a.setRegion(l);
    DeleteObject(l);
    DeleteObject(rr);
    ASSERT_TRUE(a.SaveToFile(path("sel.rgn")));
    EXPECT_EQ(fs::file_size(path("sel.rgn")), size_t(a.GetDataCount()) * 4);

    cBitRegion b;
    b.Init(0, 0, 10, 10);
    ASSERT_TRUE(b.LoadFromFile(path("sel.rgn")));
    EXPECT_EQ(b.GetData(), a.GetData());
    EXPECT_EQ(*regionOf(b.Region()), *regionOf(a.Region()));
}

// 48 bytes is the eight header words plus four words for the one rectangle. Saving over a
// forty-word file must shorten it, or a later load would find trailing words.
TEST_F(RegionFile, OneRectangleFileIs48BytesAndSavingTruncates) {
    writeWords(path("r.rgn"), std::vector<int32_t>(40, 7)); // a longer old file
    cBitRegion r;
    r.Init(0, 0, 6, 6);
    r.Invert();
    ASSERT_TRUE(r.SaveToFile(path("r.rgn")));
    EXPECT_EQ(fs::file_size(path("r.rgn")), 48u);
    cBitRegion back;
    EXPECT_TRUE(back.LoadFromFile(path("r.rgn")));
    EXPECT_EQ(back.GetData(), r.GetData());
}

// Each case changes one word of a valid one-rectangle file: word 0 is the header size, 1 the type,
// 2 the count, 3 the rectangle bytes, 10 the right edge (-1, left of 0) and 11 the bottom (0,
// equal to the top). A refused load must keep the same handle, the same words and the full 10 × 10
// selection.
TEST_F(RegionFile, MalformedFilesAreRefusedAndKeepThePreviousSelection) {
    const std::vector<int32_t> good{32, 1, 1, 16, 0, 0, 4, 4, 0, 0, 4, 4};
    auto with = [&](size_t i, int32_t v) {
        auto w = good;
        w[i] = v;
        return w;
    };
    const struct {
        const char* what;
        std::vector<int32_t> words;
        size_t extraBytes;
    } cases[] = {
        {"empty file", {}, 0},
        {"shorter than a header", {32, 1, 0}, 0},
        {"header size", with(0, 40), 0},
        {"type", with(1, 2), 0},
        {"count beyond the file", with(2, 2), 0},
        {"negative count", with(2, -1), 0},
        {"buffer size", with(3, 32), 0},
        {"inverted rectangle", with(10, -1), 0},
        {"empty rectangle", with(11, 0), 0},
        {"trailing words",
         [&] {
             auto w = good;
             w.push_back(5);
             return w;
         }(),
         0},
        {"trailing bytes", good, 3},
    };
    // Each case gets a fresh object, so a load that wrongly succeeds in one case cannot mask the
    // outcome of the next.
    for (const auto& c : cases) {
        writeWords(path("bad.rgn"), c.words, c.extraBytes);
        cBitRegion r;
        r.Init(0, 0, 10, 10);
        r.Invert();
        const auto before = r.GetData();
        const HRGN sel = r.Region();
        EXPECT_FALSE(r.LoadFromFile(path("bad.rgn"))) << c.what;
        EXPECT_EQ(r.Region(), sel) << c.what;
        EXPECT_EQ(r.GetData(), before) << c.what;
        EXPECT_EQ(boxOf(r.Region()), (Rect{0, 0, 10, 10})) << c.what;
    }
    cBitRegion r;
    EXPECT_FALSE(r.LoadFromFile(path("missing.rgn")));
    EXPECT_TRUE(r.SaveToFile(path("nothing.rgn"))); // no data: nothing written
    EXPECT_FALSE(fs::exists(path("nothing.rgn")));
}

// Both saves fail. The first targets a folder that does not exist; the second targets a path that
// is itself a folder, and that folder must survive.
TEST_F(RegionFile, FailedSaveLeavesTheOldFile) {
    cBitRegion r;
    r.Init(0, 0, 6, 6);
    r.Invert();
    EXPECT_FALSE(r.SaveToFile((dir_ / "no-such-folder" / "x.rgn").string()));
    fs::create_directories(dir_ / "adir");
    EXPECT_FALSE(r.SaveToFile((dir_ / "adir").string())); // a folder is not replaced
    EXPECT_TRUE(fs::is_directory(dir_ / "adir"));
}

// A selection of n rectangles on separate rows: a region file of 32 + 16n bytes.
void selectRows(cBitRegion& r, int n) {
    // The main rectangle is 10 wide and 2n tall, so every row fits. Rows are one pixel tall, sit
    // on even y only and have widths 5, 6, 7 repeating, so none merge and the data holds n
    // rectangles: 8 + 4n words.
    r.Init(0, 0, 10, 2 * n);
    const HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const HRGN row = CreateRectRgn(0, 2 * i, 5 + i % 3, 2 * i + 1);
        CombineRgn(all, all, row, RegionOp::Or);
        DeleteObject(row);
    }
    r.setRegion(all);
    DeleteObject(all);
}

// SmallDisk gives a filesystem with little free space, so writing 16 kB fails part way. Afterwards
// the old file keeps its contents and is the only entry in the folder, which means the failed save
// left no partial or extra file.
TEST(RegionFileOnAFullDisk, ASaveThatFailsPartWayLeavesTheOldFile) {
    test::SmallDisk disk;
    ASSERT_TRUE(disk.ok());
    SCOPED_TRACE(disk.road());
    const std::string path = disk.file("sel.rgn");
    std::ofstream(path, std::ios::binary) << "old selection";
    cBitRegion r;
    selectRows(r, 1000); // 16 kB of region data
    // 8 + 4 × 1000 = 4008 words, which is 16032 bytes.
    ASSERT_EQ(r.GetDataCount(), 8 + 4 * 1000);
    EXPECT_FALSE(r.SaveToFile(path));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old selection");
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), fs::directory_iterator()), 1);
}

// Saving must neither write to a file already at the target name plus ".tmp~" nor write through a
// symbolic link at such a name. The replaced file keeps its 0600 permissions, and a file saved
// under a fresh name loads back to the same words.
TEST_F(RegionFile, SavingTouchesNoOtherNameAndKeepsTheRights) {
    // Files at the names a save might once have used beside its target: one of the user's, and a
    // link to a file elsewhere.
    std::ofstream(path("sel.rgn.tmp~")) << "mine";
    fs::create_directories(dir_ / "elsewhere");
    std::ofstream(path("elsewhere/victim")) << "victim";
    fs::create_symlink(dir_ / "elsewhere" / "victim", dir_ / "other.rgn.tmp~");
    writeWords(path("sel.rgn"), {1, 2, 3});
    ASSERT_EQ(::chmod(path("sel.rgn").c_str(), 0600), 0);

    cBitRegion r;
    r.Init(0, 0, 6, 6);
    r.Invert();
    ASSERT_TRUE(r.SaveToFile(path("sel.rgn")));
    ASSERT_TRUE(r.SaveToFile(path("other.rgn")));
    auto text = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text(path("sel.rgn.tmp~")), "mine");
    EXPECT_EQ(text(path("elsewhere/victim")), "victim");
    EXPECT_TRUE(fs::is_symlink(dir_ / "other.rgn.tmp~"));
    EXPECT_EQ(fs::file_size(path("sel.rgn")), 48u);
    EXPECT_EQ(fs::status(path("sel.rgn")).permissions() & fs::perms::all, fs::perms(0600));
    cBitRegion back;
    ASSERT_TRUE(back.LoadFromFile(path("other.rgn")));
    EXPECT_EQ(back.GetData(), r.GetData());
}

// A FIFO, a character device and a folder are all refused, and the FIFO is refused without
// blocking on open.
TEST_F(RegionFile, OnlyRegularFilesAreRead) {
    ASSERT_EQ(::mkfifo(path("pipe.rgn").c_str(), 0600), 0);
    cBitRegion r;
    EXPECT_FALSE(r.LoadFromFile(path("pipe.rgn"))); // at once, not waiting for a writer
    EXPECT_FALSE(r.LoadFromFile("/dev/zero"));
    EXPECT_FALSE(r.LoadFromFile(dir_.string()));
}

// A region block of the given rectangles, in the order given.
std::vector<int32_t> blockOf(const std::vector<Rect>& rects, const Rect& box) {
    std::vector<int32_t> w{
        32,        1,         int32_t(rects.size()), int32_t(rects.size() * 16), box.left, box.top,
        box.right, box.bottom};
    for (const Rect& r : rects) w.insert(w.end(), {r.left, r.top, r.right, r.bottom});
    return w;
}

// 20000 overlapping squares out of band order are refused, and the 10 × 10 selection stays. In the
// second part, 40000 rectangles in band order, two per one-pixel row, are accepted with their
// words unchanged. In the last band (i = 19999, y = 39998) the first rectangle ends at 20002 and
// the second starts at 20004, so 20004 lies inside and 20002 lies in the gap.
TEST_F(RegionFile, LargeFilesLoadInOnePassOrAreRefused) {
    // Rectangles overlapping in a staircase, out of band order: uniting them row band by row
    // band would take the square of their number in time.
    std::vector<Rect> stairs;
    for (int32_t i = 0; i < 20000; ++i) stairs.push_back({i, i, i + 20000, i + 20000});
    writeWords(path("stairs.rgn"), blockOf(stairs, {0, 0, 39999, 39999}));
    cBitRegion r;
    r.Init(0, 0, 10, 10);
    r.Invert();
    EXPECT_FALSE(r.LoadFromFile(path("stairs.rgn")));
    EXPECT_EQ(boxOf(r.Region()), (Rect{0, 0, 10, 10}));

    // The same number of rows in band order, as saved selections are: taken as they stand.
    std::vector<Rect> rows;
    for (int32_t i = 0; i < 20000; ++i) {
        rows.push_back({i, 2 * i, i + 3, 2 * i + 1});
        rows.push_back({i + 5, 2 * i, i + 9, 2 * i + 1});
    }
    const auto words = blockOf(rows, {0, 0, 20008, 39999});
    writeWords(path("rows.rgn"), words);
    ASSERT_TRUE(r.LoadFromFile(path("rows.rgn")));
    EXPECT_EQ(r.GetData(), words);
    EXPECT_EQ(boxOf(r.Region()), (Rect{0, 0, 20008, 39999}));
    EXPECT_TRUE(PtInRegion(r.Region(), 19999 + 5, 39998));
    EXPECT_FALSE(PtInRegion(r.Region(), 19999 + 3, 39998));
}

} // namespace
} // namespace tl
