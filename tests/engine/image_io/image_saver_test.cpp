#include "engine/image_io/image_loader.h"
#include "engine/image_io/image_saver.h"
#include "image_fixtures.h"
#include "platform/core/file_io.h"
#include "temp_dir.h"
#include "tests/support/small_disk.h"

#include <csignal>
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tl {
namespace {

using test::Bytes;

int maxDifference(const Bitmap32& a, const Bitmap32& b) {
    if (a.width != b.width || a.height != b.height || a.empty()) return 1000;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

PictureBox boxOf(const Bitmap32& b) {
    PictureBox box;
    box.image = b;
    box.picture = Picture::fromBitmap(b);
    return box;
}

// Reads a GIF's global colour table size and its pixels.
struct GifContent {
    int colours = 0;
    Bitmap32 pixels;
};
GifContent readGif(const std::string& path) {
    GifContent out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK && gif->SColorMap && gif->ImageCount == 1) {
        out.colours = gif->SColorMap->ColorCount;
        const SavedImage& im = gif->SavedImages[0];
        out.pixels = Bitmap32(im.ImageDesc.Width, im.ImageDesc.Height);
        for (int32_t y = 0; y < out.pixels.height; ++y)
            for (int32_t x = 0; x < out.pixels.width; ++x) {
                const int index = im.RasterBits[y * out.pixels.width + x];
                const GifColorType c = gif->SColorMap->Colors[index < out.colours ? index : 0];
                uint8_t* p = out.pixels.row(y) + x * 4;
                p[0] = c.Blue;
                p[1] = c.Green;
                p[2] = c.Red;
            }
    }
    DGifCloseFile(gif, &error);
    return out;
}

// Only the named files are in the folder: no temporary file stays behind.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Saver : public ::testing::Test {
public:
    test::TempDir dir;
    const Bitmap32 pattern = test::patternBitmap(5, 3);
};

// Saves made on eight threads at once, of every kind (FreeImage's, DevIL's and our GIF writer's),
// each of a picture of its own: every file is the file the same save makes alone (byte for byte;
// for DevIL's TIFF and Targa, which stamp the time of writing into the file, the same picture),
// and a failure's reason is its own thread's.
TEST_F(Saver, SavesOnSeveralThreadsAtOnceEachWriteTheirOwnPicture) {
    const std::pair<int16_t, std::string> kinds[] = {
        {0, "gif"},  {2, "gif"},  {3, "jpg"},  {7, "jpg"},  {8, "bmp"},  {9, "png"},
        {10, "tga"}, {11, "tif"}, {12, "ppm"}, {13, "pbm"}, {14, "pgm"}, {15, "pcx"},
        {16, "psd"}, {17, "sgi"}};
    constexpr int kThreads = 8, kRounds = 4;
    // A picture a thread and round, each unlike the others in every pixel.
    const auto pictureOf = [](int thread, int round) {
        return test::pictureOf(37, 23, [=](int x, int y) {
            return test::rgb(uint32_t(x * 7 + thread * 31 + round) & 255,
                             uint32_t(y * 11 + thread * 5) & 255, uint32_t(x * y + round * 17) & 255);
        });
    };
    const auto save = [&](const std::string& folder, int thread, int round,
                          const std::pair<int16_t, std::string>& kind) {
        const std::string path = folder + "/t" + std::to_string(thread) + "r" +
                                 std::to_string(round) + "p" + std::to_string(kind.first) + "." +
                                 kind.second;
        return SaveImageFile(boxOf(pictureOf(thread, round)), kind.second, path, false, kind.first);
    };
    const std::string alone = dir.file("alone"), together = dir.file("together");
    std::filesystem::create_directory(alone);
    std::filesystem::create_directory(together);
    for (int t = 0; t < kThreads; ++t)
        for (int r = 0; r < kRounds; ++r)
            for (const auto& kind : kinds) ASSERT_EQ(save(alone, t, r, kind).status, SaveStatus::Written);
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0), ownReasons(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                for (const auto& kind : kinds)
                    failures[size_t(t)] += save(together, t, r, kind).status != SaveStatus::Written;
                // A picture the JPEG road refuses: the reason is this thread's.
                const SaveResult refused = SaveImageFile(PictureBox(), "jpg",
                                                         together + "/none" + std::to_string(t),
                                                         false, 3);
                ownReasons[size_t(t)] += refused.status == SaveStatus::Failed &&
                                         refused.reason == "The persistent image holds no bitmap";
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    EXPECT_EQ(ownReasons, std::vector<int>(kThreads, kRounds));
    size_t compared = 0;
    for (const auto& e : std::filesystem::directory_iterator(alone)) {
        const std::string name = e.path().filename().string(), ext = e.path().extension().string();
        if (ext == ".tif" || ext == ".tga") {
            const Bitmap32 was = LoadImageFile(e.path().string(), ext.substr(1));
            EXPECT_TRUE(!was.empty() &&
                        was.pixels == LoadImageFile(together + "/" + name, ext.substr(1)).pixels)
                << name;
        } else {
            EXPECT_TRUE(test::readBytes(e.path().string()) ==
                        test::readBytes(together + "/" + name))
                << name;
        }
        ++compared;
    }
    EXPECT_EQ(compared, size_t(kThreads * kRounds) * std::size(kinds));
}

TEST_F(Saver, LosslessPositionsWriteThePicture) {
    struct Case {
        int16_t position;
        std::string ext;
        FREE_IMAGE_FORMAT format; // what the file must be
    };
    const Case cases[] = {{8, "bmp", FIF_BMP},   {9, "png", FIF_PNG},     {10, "tga", FIF_TARGA},
                          {11, "tif", FIF_TIFF}, {12, "ppm", FIF_PPM},    {15, "pcx", FIF_PCX},
                          {16, "psd", FIF_PSD},  {17, "sgi", FIF_UNKNOWN}};
    for (const Case& c : cases) {
        const std::string path = dir.file("out" + std::to_string(c.position) + "." + c.ext);
        const SaveResult r = SaveImageFile(boxOf(pattern), c.ext, path, false, c.position);
        ASSERT_EQ(r.status, SaveStatus::Written) << c.ext << " " << r.reason;
        if (c.format == FIF_PPM) { // FreeImage's detection does not tell the PNM kinds apart
            EXPECT_EQ(test::readBytes(path).at(1), '6');
        } else if (c.format != FIF_UNKNOWN) {
            EXPECT_EQ(FreeImage_GetFileType(path.c_str(), 0), c.format) << c.ext;
        }
        EXPECT_EQ(maxDifference(LoadImageFile(path, c.ext), pattern), 0) << c.ext;
    }
}

TEST_F(Saver, GreyAndTwoLevelFilesAreRealOnes) {
    // Grey levels, pure red and a near-white and near-black pair.
    Bitmap32 b(4, 1);
    const uint8_t px[4][3] = {{77, 77, 77}, {0, 0, 255}, {200, 200, 200}, {20, 20, 20}};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c) b.pixels[size_t(x) * 4 + c] = px[x][c];
    const std::string pgm = dir.file("g.pgm");
    ASSERT_EQ(SaveImageFile(boxOf(b), "pgm", pgm, false, 14).status, SaveStatus::Written);
    Bytes bytes = test::readBytes(pgm);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "P5");
    // The last four bytes are the grey levels; red 255 gives 0.2126 x 255 = 54.2 -> 54.
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{77, 54, 200, 20}));

    const std::string pbm = dir.file("b.pbm");
    ASSERT_EQ(SaveImageFile(boxOf(b), "pbm", pbm, false, 13).status, SaveStatus::Written);
    bytes = test::readBytes(pbm);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "P4");
    // One row of four pixels, 1 is black: grey 77, red (54) and 20 are black, 200 is white.
    // The four bits that fill the byte carry nothing.
    EXPECT_EQ(bytes.back() & 0xF0, 0xD0);
}

TEST_F(Saver, GifPositionsSetTheColourTable) {
    for (int16_t position = 0; position <= 2; ++position) {
        const std::string path = dir.file("g" + std::to_string(position) + ".gif");
        const SaveResult r = SaveImageFile(boxOf(pattern), "gif", path, false, position);
        ASSERT_EQ(r.status, SaveStatus::Written) << r.reason;
        const GifContent g = readGif(path);
        EXPECT_EQ(g.colours, 64 << position);
        // Twelve colours fit in any of the tables; Wu's quantizer keeps 5 bits a channel.
        EXPECT_LE(maxDifference(g.pixels, pattern), 7) << position;
    }
    // More colours than the table holds: reduced, not refused.
    Bitmap32 many(32, 32);
    for (size_t i = 0; i < many.pixels.size(); ++i)
        many.pixels[i] = i % 4 == 3 ? 0 : uint8_t(i * 37 % 251);
    const std::string path = dir.file("many.gif");
    ASSERT_EQ(SaveImageFile(boxOf(many), "gif", path, false, 0).status, SaveStatus::Written);
    EXPECT_EQ(readGif(path).colours, 64);
    EXPECT_EQ(readGif(path).pixels.width, 32);
}

TEST_F(Saver, JpegPositionsGrowWithQuality) {
    Bitmap32 busy(64, 64);
    uint32_t s = 7;
    for (size_t i = 0; i < busy.pixels.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        busy.pixels[i] = i % 4 == 3 ? 0 : uint8_t((i / 4 % 64) * 3 + (s >> 29));
    }
    uintmax_t previous = 0;
    for (int16_t position = 3; position <= 7; ++position) {
        const std::string path = dir.file("q" + std::to_string(position) + ".jpg");
        const SaveResult r = SaveImageFile(boxOf(busy), "jpg", path, false, position);
        ASSERT_EQ(r.status, SaveStatus::Written) << r.reason;
        EXPECT_EQ(FreeImage_GetFileType(path.c_str(), 0), FIF_JPEG);
        const uintmax_t size = std::filesystem::file_size(path);
        EXPECT_GT(size, previous) << position;
        previous = size;
    }
    // The superb file is close to the picture.
    EXPECT_LE(maxDifference(LoadImageFile(dir.file("q7.jpg"), "jpg"), busy), 24);
}

TEST_F(Saver, SuccessiveJpegsHoldTheirOwnPictures) {
    // Flat pictures so the superb quality keeps them within a step or two.
    auto flat = [](int32_t w, int32_t h, uint8_t v) {
        Bitmap32 b(w, h);
        for (size_t i = 0; i < b.pixels.size(); ++i)
            b.pixels[i] = i % 4 == 3 ? 0 : uint8_t(v + i % 4 * 20);
        return b;
    };
    const Bitmap32 pictures[] = {flat(16, 8, 30), flat(16, 8, 150), flat(8, 16, 90)};
    int n = 0;
    for (const Bitmap32& b : pictures) {
        const std::string path = dir.file("s" + std::to_string(n++) + ".jpg");
        ASSERT_EQ(SaveImageFile(boxOf(b), "jpg", path, false, 7).status, SaveStatus::Written);
        EXPECT_LE(maxDifference(LoadImageFile(path, "jpg"), b), 2) << path;
    }
}

TEST_F(Saver, JpegReadsThePersistentImageAndTheOthersThePicture) {
    PictureBox box;
    box.image = pattern; // the picture is empty
    EXPECT_EQ(SaveImageFile(box, "jpg", dir.file("a.jpg"), false, 7).status, SaveStatus::Written);
    EXPECT_EQ(SaveImageFile(box, "png", dir.file("a.png"), false, 9).status, SaveStatus::Failed);
    EXPECT_EQ(SaveImageFile(box, "gif", dir.file("a.gif"), false, 2).status, SaveStatus::Failed);
    box = PictureBox();
    box.picture = Picture::fromBitmap(pattern); // the persistent image is empty
    EXPECT_EQ(SaveImageFile(box, "png", dir.file("b.png"), false, 9).status, SaveStatus::Written);
    EXPECT_EQ(SaveImageFile(box, "jpg", dir.file("b.jpg"), false, 7).status, SaveStatus::Failed);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.jpg", "b.png"}));
}

TEST_F(Saver, UnknownExtensionsAndPositionsWriteNothing) {
    struct Case {
        std::string ext;
        int16_t position;
    };
    const Case cases[] = {{"jpeg", 7}, {"gif", 5}, {"gif", -1}, {"jpg", 2},
                          {"jpg", 8},  {"PNG", 9}, {"gif", 3},  {"xyz", 9}};
    for (const Case& c : cases) {
        const SaveResult r =
            SaveImageFile(boxOf(pattern), c.ext, dir.file("n." + c.ext), true, c.position);
        EXPECT_EQ(r.status, SaveStatus::Failed) << c.ext << " " << c.position;
        EXPECT_FALSE(r.reason.empty());
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST_F(Saver, OverwriteRuleBothWays) {
    const std::string path = dir.file("o.bmp");
    const Bytes old{'o', 'l', 'd'};
    ASSERT_TRUE(test::writeBytes(path, old));
    SaveResult r = SaveImageFile(boxOf(pattern), "bmp", path, false, 8);
    EXPECT_EQ(r.status, SaveStatus::Skipped);
    EXPECT_EQ(test::readBytes(path), old);

    r = SaveImageFile(boxOf(pattern), "bmp", path, true, 8);
    EXPECT_EQ(r.status, SaveStatus::Written) << r.reason;
    EXPECT_EQ(maxDifference(LoadImageFile(path, "bmp"), pattern), 0);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"o.bmp"}));
}

TEST_F(Saver, FailedWriteLeavesTheOldFile) {
    const std::string path = dir.file("keep.png");
    const Bytes old{'k', 'e', 'e', 'p'};
    ASSERT_TRUE(test::writeBytes(path, old));
    // Nothing to write (an empty picture), a position that writes nothing, an extension that
    // is no output format: the old file stays, and no temporary file is left.
    EXPECT_EQ(SaveImageFile(PictureBox(), "png", path, true, 9).status, SaveStatus::Failed);
    EXPECT_EQ(SaveImageFile(boxOf(pattern), "gif", path, true, 5).status, SaveStatus::Failed);
    EXPECT_EQ(SaveImageFile(boxOf(pattern), "jpeg", path, true, 7).status, SaveStatus::Failed);
    EXPECT_EQ(test::readBytes(path), old);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"keep.png"}));
    // A write that fails once writing has started.
    setWriteLimitForTests(40);
    SaveResult r = SaveImageFile(boxOf(pattern), "png", path, true, 9);
    setWriteLimitForTests(std::nullopt);
    EXPECT_EQ(r.status, SaveStatus::Failed);
    EXPECT_NE(r.reason.find("space"), std::string::npos) << r.reason;
    EXPECT_EQ(test::readBytes(path), old);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"keep.png"}));
    // A destination folder that does not exist.
    r = SaveImageFile(boxOf(pattern), "png", dir.file("no/x.png"), true, 9);
    EXPECT_EQ(r.status, SaveStatus::Failed);
    EXPECT_FALSE(r.reason.empty());
}

// Noise, so that no format packs it into the little room the small disk has.
Bitmap32 noise(int32_t side) {
    Bitmap32 b(side, side);
    uint32_t s = 12345;
    for (uint8_t& v : b.pixels) {
        s = s * 1664525u + 1013904223u;
        v = uint8_t(s >> 24);
    }
    return b;
}

TEST(SaverOnAFullDisk, EveryFormatFailsAndKeepsTheOldFile) {
    test::SmallDisk disk;
    ASSERT_TRUE(disk.ok());
    SCOPED_TRACE(disk.road());
    const Bitmap32 picture = noise(256);
    const struct {
        const char* ext;
        int16_t position;
    } cases[] = {{"gif", 0},  {"jpg", 3},  {"bmp", 8},  {"png", 9},  {"tga", 10}, {"tif", 11},
                 {"ppm", 12}, {"pbm", 13}, {"pgm", 14}, {"pcx", 15}, {"psd", 16}, {"sgi", 17}};
    const Bytes old{'o', 'l', 'd'};
    for (const auto& c : cases) {
        const std::string path = disk.file(std::string("f.") + c.ext);
        ASSERT_TRUE(test::writeBytes(path, old));
        const SaveResult r = SaveImageFile(boxOf(picture), c.ext, path, true, c.position);
        EXPECT_EQ(r.status, SaveStatus::Failed) << c.ext;
        EXPECT_NE(r.reason.find("space"), std::string::npos) << c.ext << ": " << r.reason;
        EXPECT_EQ(test::readBytes(path), old) << c.ext;
        EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>{std::string("f.") + c.ext});
        std::filesystem::remove(path);
    }
}

// Where the test's hook looks while a save is about to put its file in place.
std::string gWatchedFolder;
std::vector<std::string> gSeenWhileStaged;
bool gFolderSeenWhileStaged = false;

void recordTheFolder() {
    for (const auto& e : std::filesystem::directory_iterator(gWatchedFolder)) {
        gSeenWhileStaged.push_back(e.path().filename().string());
        if (e.is_directory() && !e.is_symlink()) gFolderSeenWhileStaged = true;
    }
}

TEST_F(Saver, StagingMakesNoFolderAndFollowsNoLink) {
    // Another user of a shared folder links a name there to a folder of the victim's.
    test::TempDir victim;
    ASSERT_TRUE(test::writeBytes(victim.file("precious"), Bytes{1, 2, 3}));
    std::filesystem::create_directory_symlink(victim.path(), dir.file("trap"));
    const std::string path = dir.file("out.png");
    ASSERT_TRUE(test::writeBytes(path, Bytes{'o', 'l', 'd'}));

    gWatchedFolder = dir.path();
    gSeenWhileStaged.clear();
    gFolderSeenWhileStaged = false;
    setBeforePlacingHookForTests(recordTheFolder);
    const SaveResult r = SaveImageFile(boxOf(pattern), "png", path, true, 9);
    setBeforePlacingHookForTests(nullptr);
    ASSERT_EQ(r.status, SaveStatus::Written) << r.reason;
    EXPECT_FALSE(gFolderSeenWhileStaged);
    EXPECT_EQ(filesIn(victim.path()), std::vector<std::string>{"precious"});
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"out.png", "trap"}));
}

TEST_F(Saver, AKilledSaveLeavesNothingBehind) {
    // The file system must have unnamed files; a named staging file would stay behind.
    const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "no unnamed files on this file system";
    ::close(probe);
    const std::string path = dir.file("keep.bmp");
    const Bytes old{'o', 'l', 'd'};
    ASSERT_TRUE(test::writeBytes(path, old));
    const Bitmap32 picture = noise(64);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed once the new file is complete and synced, just before it is put in place.
        setBeforePlacingHookForTests([] { ::raise(SIGKILL); });
        SaveImageFile(boxOf(picture), "bmp", path, true, 8);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(test::readBytes(path), old);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"keep.bmp"});
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(Saver, RightsOfNewAndReplacedFiles) {
    const mode_t mask = ::umask(022);
    // A new file of any format, GIF too, gets 0666 less the umask.
    for (const auto& [ext, position] : {std::pair<std::string, int16_t>{"gif", 2}, {"png", 9}}) {
        ASSERT_EQ(
            SaveImageFile(boxOf(pattern), ext, dir.file("new." + ext), false, position).status,
            SaveStatus::Written);
        EXPECT_EQ(modeOf(dir.file("new." + ext)), mode_t(0644)) << ext;
    }
    ::umask(mask);
    // A replaced file keeps its bits, but not setuid, setgid or sticky.
    const std::string path = dir.file("r.jpg");
    ASSERT_TRUE(test::writeBytes(path, Bytes{1}));
    ASSERT_EQ(::chmod(path.c_str(), 07751), 0);
    ASSERT_EQ(SaveImageFile(boxOf(pattern), "jpg", path, true, 7).status, SaveStatus::Written);
    EXPECT_EQ(modeOf(path), mode_t(0751));
}

// An output name is the saver's own: a link planted there is replaced, never written through,
// and with overwriting off it is an existing file even when it leads nowhere.
TEST_F(Saver, ALinkAtTheNameIsReplacedItselfAndReadOnlyFilesStay) {
    std::filesystem::create_directory(dir.file("real"));
    std::filesystem::create_directory(dir.file("out"));
    const std::string target = dir.file("real/picture.tga");
    ASSERT_TRUE(test::writeBytes(target, Bytes{1}));
    std::filesystem::create_symlink("../real/picture.tga", dir.file("out/link.tga"));
    std::filesystem::create_symlink("../real/made.tga", dir.file("out/dangling.tga"));
    for (const char* name : {"out/link.tga", "out/dangling.tga"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SaveImageFile(boxOf(pattern), "tga", dir.file(name), false, 10).status,
                  SaveStatus::Skipped);
        ASSERT_EQ(SaveImageFile(boxOf(pattern), "tga", dir.file(name), true, 10).status,
                  SaveStatus::Written);
        EXPECT_FALSE(std::filesystem::is_symlink(dir.file(name)));
        EXPECT_EQ(maxDifference(LoadImageFile(dir.file(name), "tga"), pattern), 0);
    }
    EXPECT_EQ(test::readBytes(target), Bytes{1});
    EXPECT_EQ(filesIn(dir.file("real")), std::vector<std::string>{"picture.tga"});

    const std::string readOnly = dir.file("ro.png");
    ASSERT_TRUE(test::writeBytes(readOnly, Bytes{'r', 'o'}));
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const SaveResult r = SaveImageFile(boxOf(pattern), "png", readOnly, true, 9);
    EXPECT_EQ(r.status, SaveStatus::Failed);
    EXPECT_EQ(r.reason, "read-only");
    EXPECT_EQ(test::readBytes(readOnly), (Bytes{'r', 'o'}));
}

TEST_F(Saver, ReplacingKeepsTheOldFilesRights) {
    const std::string path = dir.file("r.tga");
    ASSERT_TRUE(test::writeBytes(path, Bytes{1}));
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    ASSERT_EQ(SaveImageFile(boxOf(pattern), "tga", path, true, 10).status, SaveStatus::Written);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

} // namespace
} // namespace tl
