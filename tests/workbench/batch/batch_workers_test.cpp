// Several pictures in flight write the same files and the same report, byte for byte, as one
// worker taking them one after another: over a basket of photographs and of files that fail in
// every way a file can (a decoder that crashes or hangs: decoder_faults/), with steps that draw
// from the shared random sequence, the overwrite rule both ways, a picture too large for the
// run's memory; and the run keeps the pictures in flight within its memory.
#include "batch_test_util.h"

#include "engine/image_io/image_loader.h"
#include "engine/image_io/image_saver.h"
#include "platform/core/random.h"
#include "workbench/batch/batch_memory.h"
#include "workbench/batch/batch_worker.h"
#include "workbench/state/output_formats.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

// A BMP header for a 60000 x 60000 picture, and no pixels: refused before it is decoded.
std::vector<uint8_t> hugeBmpHeader() {
    Bytes b;
    b.raw({'B', 'M'}).u32(54).u32(0).u32(54);
    b.u32(40).u32(60000).u32(60000).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    return b.b;
}

// The memory a run of `workers` needs so that `pictures` pictures of `need` bytes fit at once.
uint64_t memoryFor(double pictures, uint64_t need, int32_t workers) {
    const uint64_t wanted = uint64_t(pictures * double(need));
    // The pool's quarter comes off the share first.
    const uint64_t share = wanted / 3 * 4 + 4;
    EXPECT_EQ(PlanBatchMemory(share, workers).pictures / need, uint64_t(pictures));
    return share;
}

class BatchWorkersTest : public ::testing::Test {
protected:
    std::string in(const std::string& name) const { return dir.file("in/" + name); }

    // A basket of `count` pictures of w x h, "p1.ext" on, each of its own seed (1 on), saved as
    // PNG unless the test says otherwise.
    BatchSettings seededBasket(int count, int w, int h, const std::string& ext,
                               const char* format) {
        fs::create_directories(dir.file("in"));
        BatchSettings s;
        for (int k = 1; k <= count; ++k) {
            s.paths.push_back(in("p" + std::to_string(k) + "." + ext));
            EXPECT_TRUE(writeSeeded(s.paths.back(), w, h, k, format));
        }
        s.formatPosition = 9;
        s.formatText = std::string(kOutputFormats[9].text);
        return s;
    }

    // One run into a fresh folder `name` holding `existing` first, from the same point of the
    // random sequence; the report, the outputs, and where the sequence stands afterwards.
    struct Result {
        std::string report;
        std::map<std::string, std::string> outputs;
        uint32_t random = 0;
        BatchRunStats stats;
    };
    Result run(BatchSettings s, int32_t workers, const std::string& name,
               const std::map<std::string, std::string>& existing = {}, uint64_t memory = 0) {
        const std::string out = dir.file(name);
        fs::create_directories(out);
        for (const auto& [file, bytes] : existing) EXPECT_TRUE(writeFile(out + "/" + file, bytes));
        // The report names the destination: every run writes into the same path.
        const std::string at = dir.file("out");
        fs::rename(out, at);
        s.destinationText = at;
        s.workers = workers;
        seedSharedRandom(0x1234);
        WorkbenchState state;
        RecordingHost host(state);
        BatchRun batch(state, host, {.memory = memory});
        EXPECT_EQ(batch.Run(s, StepHooks{}), BatchEnd::Completed);
        fs::rename(at, out);
        EXPECT_TRUE(host.progressCountsUpTo(int32_t(s.paths.size())));
        return {host.report, contents(out), sharedRandomState(), batch.stats()};
    }

    TempDir dir;
};

TEST_F(BatchWorkersTest, AMixedBasketGivesTheSameFilesAndReportWithOneWorkerAndWithEight) {
    fs::create_directories(dir.file("in"));
    std::vector<std::string> names;
    const auto add = [&](const std::string& name) {
        names.push_back(name);
        return in(name);
    };
    // Photographs of several sizes, so that the pictures finish out of basket order.
    ASSERT_TRUE(writeSeeded(add("photo1.jpg"), 640, 480, 1, "JPG"));
    ASSERT_TRUE(writeSeeded(add("photo2.jpg"), 320, 240, 2, "JPG"));
    ASSERT_TRUE(writeSeeded(add("a.png"), 64, 48, 3, "PNG"));
    // Damaged: read, with a note.
    ASSERT_TRUE(writeSeeded(in("whole.jpg"), 200, 150, 4, "JPG"));
    const std::string jpeg = readFile(in("whole.jpg"));
    ASSERT_TRUE(writeFile(add("cut.jpg"), jpeg.substr(0, jpeg.size() * 2 / 3)));
    // Not a picture, and refused by their headers.
    ASSERT_TRUE(writeFile(add("nothing.jpg"), std::string("not a picture")));
    ASSERT_TRUE(writeSeeded(add("b.bmp"), 90, 70, 5, "BMP"));
    ASSERT_TRUE(writeFile(add("huge.bmp"), hugeBmpHeader()));
    const std::string bmp = readFile(in("b.bmp"));
    ASSERT_TRUE(writeFile(add("short.bmp"), bmp.substr(0, bmp.size() / 2)));
    ASSERT_TRUE(writeSeeded(add("photo3.jpg"), 300, 200, 6, "JPG"));
    // Read in this process.
    ASSERT_TRUE(writeFile(add("c.gif"), gifBytes(5, 4, [](int x, int y) { return (x * y) % 2; })));
    // Read, but too wide for the engine.
    ASSERT_TRUE(writeSeeded(add("wide.png"), PixelArray::kMaxSide + 1, 1, 7, "PNG"));
    // Alone more than the run's memory below: it runs with nothing else in flight.
    ASSERT_TRUE(writeSeeded(add("big.png"), 1200, 900, 8, "PNG"));
    for (int k = 4; k <= 9; ++k)
        ASSERT_TRUE(writeSeeded(add("photo" + std::to_string(k) + ".jpg"), 160 + 40 * k,
                                120 + 20 * k, 10 + k, "JPG"));
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(in(n));

    BatchSettings s;
    s.paths = paths;
    s.genericName = "R";
    // Half the size, noise drawn from the shared sequence, then tone: every picture's noise
    // depends on every picture before it.
    FunctionStep resize = stepOf("Resize", 59, {50, 0, 1});
    resize.OptionFlag = true;
    s.steps = {stepOf("Noise", 37, {30, 0, 0}), resize, negativeStep(),
               stepOf("Brightness", 1, {20, 0, 0})};
    const uint64_t photoNeed = PictureMemoryNeed(640, 480, s.steps, ParameterFields{});
    ASSERT_GT(PictureMemoryNeed(1200, 900, s.steps, ParameterFields{}), 3 * photoNeed);

    // Outputs already there at positions 2 and 6, in both formats.
    const std::map<std::string, std::string> existing = {
        {"R2.jpg", "old 2"}, {"R6.jpg", "old 6"}, {"R2.png", "old 2"}, {"R6.png", "old 6"}};
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        const int format = overwrite ? 9 : 6; // PNG through DevIL, JPEG through FreeImage
        s.formatPosition = format;
        s.formatText = std::string(kOutputFormats[size_t(format)].text);
        s.overwrite = overwrite;
        const std::string ext = overwrite ? ".png" : ".jpg";
        const std::string tag = overwrite ? "on" : "off";
        const uint64_t memory = memoryFor(3, photoNeed, 8);
        const Result one = run(s, 1, "one-" + tag, existing, memory);
        const Result eight = run(s, 8, "eight-" + tag, existing, memory);

        EXPECT_EQ(eight.report, one.report);
        expectSameFiles(eight.outputs, one.outputs);
        EXPECT_EQ(eight.random, one.random);
        EXPECT_EQ(one.stats.workers, 1);
        EXPECT_EQ(eight.stats.workers, 8);
        EXPECT_GT(eight.stats.peakInFlight, 1u);

        // What each file came to, in its place.
        const std::string& r = one.report;
        const auto failed = [&](const std::string& name, const std::string& why) {
            return r.find("\r\n\r\n Could not read " + name + ": " + why) != std::string::npos;
        };
        EXPECT_TRUE(failed("nothing.jpg", "")) << r;
        EXPECT_TRUE(failed("huge.bmp", "")) << r;
        EXPECT_TRUE(failed("short.bmp", "")) << r;
        EXPECT_TRUE(failed("wide.png", "The picture is too large to be processed")) << r;
        EXPECT_NE(r.find("\r\n\r\n Processing cut.jpg\r\n The file is damaged"), std::string::npos);
        EXPECT_NE(r.find("\r\n\r\n Processing big.png\r\n Applied Noise"), std::string::npos);
        std::set<std::string> expected;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& n = names[i];
            if (n == "nothing.jpg" || n == "huge.bmp" || n == "short.bmp" || n == "wide.png")
                continue;
            expected.insert("R" + std::to_string(i + 1) + ext);
        }
        for (const auto& [file, bytes] : existing)
            if (file.ends_with(overwrite ? ".jpg" : ".png")) expected.insert(file);
        std::set<std::string> got;
        for (const auto& [file, bytes] : one.outputs) got.insert(file);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(one.outputs.at("R2" + ext) == "old 2", !overwrite);
        EXPECT_EQ(one.outputs.at("R6" + ext) == "old 6", !overwrite);
        EXPECT_EQ(r.find("Not saved, the file exists: R2" + ext) != std::string::npos, !overwrite);
    }
}

// A function list whose first step carries a value no field can hold leaves that field as the
// step before it left it: for the first picture the window's value, for every later one the
// last step's of the picture before. So picture 1 comes out brighter than pictures 2 to 9,
// which are alike, whatever worker starts on which.
TEST_F(BatchWorkersTest, FieldsAStepLeavesComeFromThePictureBeforeOnEveryWorker) {
    fs::create_directories(dir.file("in"));
    std::vector<std::string> paths;
    for (int k = 1; k <= 9; ++k) {
        paths.push_back(in("p" + std::to_string(k) + ".png"));
        ASSERT_TRUE(writeSeeded(paths.back(), 30, 20, 50, "PNG"));
    }
    BatchSettings s;
    s.paths = paths;
    s.formatPosition = 9;
    s.formatText = std::string(kOutputFormats[9].text);
    s.genericName = "F";
    s.steps = {stepOf("Brightness", 1, {40000, 0, 0}), stepOf("Brightness", 1, {-30, 0, 0})};
    for (const int32_t workers : {1, 8}) {
        SCOPED_TRACE(workers);
        // The window's Brightness field before the run: 60.
        const std::string out = dir.file("out" + std::to_string(workers));
        fs::create_directories(out);
        s.destinationText = out;
        s.workers = workers;
        WorkbenchState state;
        state.params.Params[0] = 60;
        RecordingHost host(state);
        BatchRun batch(state, host);
        ASSERT_EQ(batch.Run(s, StepHooks{}), BatchEnd::Completed);
        const QImage first = readBack(out + "/F1.png");
        const QImage second = readBack(out + "/F2.png");
        EXPECT_NE(first, second);
        EXPECT_EQ(qRed(first.pixel(0, 0)), qRed(seededPicture(30, 20, 50).pixel(0, 0)) + 30);
        EXPECT_EQ(qRed(second.pixel(0, 0)), qRed(seededPicture(30, 20, 50).pixel(0, 0)) - 60);
        for (int k = 3; k <= 9; ++k)
            EXPECT_EQ(readBack(out + "/F" + std::to_string(k) + ".png"), second) << k;
    }
}

// Twelve pictures of one size and eight workers: the run keeps as many in flight as its memory
// holds, two, and a picture that alone needs more than all of it runs with nothing beside it;
// the files are those of one worker.
TEST_F(BatchWorkersTest, ThePicturesInFlightKeepWithinTheRunsMemory) {
    BatchSettings s = seededBasket(12, 320, 240, "jpg", "JPG");
    s.genericName = "M";
    s.steps = {negativeStep()};
    const uint64_t need = PictureMemoryNeed(320, 240, s.steps, ParameterFields{});
    const Result one = run(s, 1, "one");
    const struct {
        double fit;
        size_t most;
    } cases[] = {{2.5, 2}, {0.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit);
        const Result eight =
            run(s, 8, "eight" + std::to_string(c.most), {}, memoryFor(c.fit, need, 8));
        EXPECT_EQ(eight.stats.peakInFlight, c.most);
        expectSameFiles(eight.outputs, one.outputs);
        EXPECT_EQ(eight.report, one.report);
    }
}

// Pictures of one size, saved as JPEG and as PNG by eight workers at once: the encoders keep
// state of their own across a save, so each output is still its own picture's.
TEST_F(BatchWorkersTest, SavesSideBySideEachWriteTheirOwnPicture) {
    BatchSettings s = seededBasket(32, 400, 300, "bmp", "BMP");
    s.genericName = "J";
    for (const int format : {6, 9}) {
        SCOPED_TRACE(format);
        s.formatPosition = format;
        s.formatText = std::string(kOutputFormats[size_t(format)].text);
        const std::string tag = std::to_string(format);
        const Result one = run(s, 1, "one" + tag);
        const Result eight = run(s, 8, "eight" + tag);
        EXPECT_EQ(eight.report, one.report);
        expectSameFiles(eight.outputs, one.outputs);
    }
}

// The last picture finishes while the window's thread shows the one before it: the run sees
// the end at its next look, and the bar still counts that last picture.
TEST_F(BatchWorkersTest, APictureThatFinishesAsTheRunEndsIsCountedOnTheBar) {
    BatchSettings s = seededBasket(2, 40, 30, "png", "PNG");
    s.genericName = "B";
    s.destinationText = dir.file("out");
    fs::create_directories(s.destinationText);
    s.workers = 1;
    // Showing the first picture's lines takes until the second picture is saved, and a while.
    class SlowHost : public RecordingHost {
    public:
        using RecordingHost::RecordingHost;
        void AppendReport(const std::string& text) override {
            RecordingHost::AppendReport(text);
            if (text.find("p1.png") == std::string::npos) return;
            for (int i = 0; i < 500 && !fs::exists(last); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::string last;
    };
    WorkbenchState state;
    SlowHost host(state);
    host.last = s.destinationText + "/B2.png";
    BatchRun batch(state, host);
    ASSERT_EQ(batch.Run(s, StepHooks{}), BatchEnd::Completed);
    EXPECT_TRUE(fs::exists(host.last));
    // 0, 1, 2; or 0, 2 where both pictures were done by the run's first look.
    EXPECT_TRUE(host.progressCountsUpTo(2)) << ::testing::PrintToString(host.progress);
}

// A worker fills of the box only what the save of the format reads: for every output format,
// the batch writes the very file a save of a box holding the picture both ways writes.
TEST_F(BatchWorkersTest, EveryOutputFormatWritesWhatASaveOfTheWholeBoxWrites) {
    BatchSettings s = seededBasket(1, 24, 20, "png", "PNG");
    s.genericName = "F";
    PictureBox box;
    box.image = Bitmap32(24, 20);
    const QImage picture = seededPicture(24, 20, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb c = picture.pixel(x, y);
            uint8_t* p = box.image.row(y) + x * 4;
            p[0] = uint8_t(qBlue(c));
            p[1] = uint8_t(qGreen(c));
            p[2] = uint8_t(qRed(c));
        }
    box.picture.kind = PictureKind::Bitmap;
    box.picture.width = 24;
    box.picture.height = 20;
    box.picture.bitmap = box.image;
    for (size_t k = 0; k < kOutputFormats.size(); ++k) {
        const std::string ext(kOutputFormats[k].extension);
        SCOPED_TRACE(ext + " " + std::to_string(k));
        s.formatPosition = int32_t(k);
        s.formatText = std::string(kOutputFormats[k].text);
        s.destinationText = dir.file("out" + std::to_string(k));
        fs::create_directories(s.destinationText);
        WorkbenchState state;
        RecordingHost host(state);
        ASSERT_EQ(BatchRun(state, host).Run(s, StepHooks{}), BatchEnd::Completed);
        const std::string whole = dir.file("whole" + std::to_string(k) + "." + ext);
        ASSERT_EQ(SaveImageFile(box, ext, whole, false, int16_t(k)).status, SaveStatus::Written);
        const std::string output = s.destinationText + "/F1." + ext;
        const std::string written = readFile(output);
        ASSERT_FALSE(written.empty());
        if (written == readFile(whole)) continue;
        // Some writers stamp the time of writing (DevIL's TIFF): the pictures read back then.
        const Bitmap32 got = LoadImageFile(output, ext), want = LoadImageFile(whole, ext);
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(got.width == want.width && got.height == want.height &&
                    got.pixels == want.pixels);
    }
}

// Which steps go picture after picture: from the first to the last that draw from the shared
// sequence; all of them where a field the first step leaves is set by a later one (from the
// step's values that do not fit a field, a pick point that does not convert, or any pick point
// while the preview box has no size).
// The decoder parents this program started and that still run: our children that lead a
// session of their own (the processes they make for files are our children too, in theirs).
std::set<pid_t> decoderParents() {
    std::set<pid_t> found;
    const std::string self = std::to_string(getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state, parent, group, session;
        rest >> state >> parent >> group >> session;
        if (parent == self && session == name && state != "Z") found.insert(std::stoi(name));
    }
    return found;
}

// Waits up to 10 s for the decoder parents beside `others` (started by other tests and kept by
// the program, as the blocking loader's) to be `want` in number.
std::set<pid_t> decoderParentsOnceThereAre(size_t want, const std::set<pid_t>& others) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::set<pid_t> found;
        for (const pid_t pid : decoderParents())
            if (!others.count(pid)) found.insert(pid);
        if (found.size() == want || std::chrono::steady_clock::now() >= end) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A run's decoders serve the workers of the next run, which starts none of its own; those it does
// not take end as it starts, and the rest end when they are let go.
TEST_F(BatchWorkersTest, ARunsDecodersServeTheNextRunAndThenEnd) {
    LetKeptDecodersGo();
    // A decoder let go may still be ending: it is left out with the others.
    const std::set<pid_t> others = decoderParents();
    const BatchSettings s = seededBasket(6, 40, 30, "png", "PNG");
    const Result three = run(s, 3, "three");
    EXPECT_EQ(KeptDecoders(), 3u);
    const std::set<pid_t> kept = decoderParentsOnceThereAre(3, others);
    ASSERT_EQ(kept.size(), 3u);

    const Result two = run(s, 2, "two");
    EXPECT_EQ(two.report, three.report);
    expectSameFiles(two.outputs, three.outputs);
    EXPECT_EQ(KeptDecoders(), 2u);
    const std::set<pid_t> after = decoderParentsOnceThereAre(2, others);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(std::includes(kept.begin(), kept.end(), after.begin(), after.end()));

    LetKeptDecodersGo();
    EXPECT_EQ(KeptDecoders(), 0u);
    EXPECT_TRUE(decoderParentsOnceThereAre(0, others).empty());
}

TEST(RelaySteps, TheStepsThatGoPictureAfterPicture) {
    const FunctionStep negative = negativeStep(), noise = stepOf("Noise", 37, {5, 0, 0}),
                       diffuse = stepOf("Diffuse", 5, {2, 2, 0}),
                       bright = stepOf("Brightness", 1, {-30, 0, 0}),
                       unheld = stepOf("Brightness", 1, {40000, 0, 0});
    FunctionStep unpicked = negative, picked = negative;
    unpicked.PickPixelX = std::numeric_limits<float>::quiet_NaN();
    picked.PickPixelX = 5;
    const BoxSize box{200, 174}, noWidth{0, 174};
    struct Case {
        const char* what;
        std::vector<FunctionStep> steps;
        BoxSize box;
        std::optional<RelaySteps> relay; // first, last, carry, random
    } cases[] = {
        {"none", {}, box, std::nullopt},
        {"no draws, every field set by the first", {negative, bright}, box, std::nullopt},
        {"draws", {negative, noise, bright, diffuse, negative}, box, RelaySteps{1, 3, false, true}},
        {"a field set after the first leaves it",
         {unheld, bright},
         box,
         RelaySteps{0, 1, true, false}},
        {"a field no step sets", {unheld}, box, std::nullopt},
        {"set first, then left", {bright, unheld}, box, std::nullopt},
        {"a pick point set after one that does not convert",
         {unpicked, picked, noise},
         box,
         RelaySteps{0, 2, true, true}},
        {"no pick point without a box", {unpicked, picked}, noWidth, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto relay = RelayStepsOf(c.steps, c.box);
        ASSERT_EQ(relay.has_value(), c.relay.has_value());
        if (!relay) continue;
        EXPECT_EQ(relay->first, c.relay->first);
        EXPECT_EQ(relay->last, c.relay->last);
        EXPECT_EQ(relay->carry, c.relay->carry);
        EXPECT_EQ(relay->random, c.relay->random);
    }
}

// What a picture counts for, worked out by hand: 16 bytes a pixel as read, five bordered arrays
// of the largest size the steps reach ((W + 4) x (H + 4) x 4 bytes), 12 bytes a pixel of the
// output; and how a run divides its share.
TEST(BatchMemory, APicturesNeedAndTheRunsShareByHand) {
    ParameterFields fields;
    EXPECT_EQ(PictureMemoryNeed(10, 10, {}, fields), 16u * 100 + 5 * (14 * 14 * 4) + 12 * 100);
    // Resize to 200 x 100: the output's arrays are the largest.
    const FunctionStep enlarge = stepOf("Resize", 59, {200, 100, 1});
    EXPECT_EQ(PictureMemoryNeed(10, 10, {enlarge}, fields),
              16u * 100 + 5 * (204 * 104 * 4) + 12 * 20000);
    // Rotate Intelligently by 90 degrees: a 10 x 20 picture turns on a square of its diagonal,
    // 22 (22.36 rounded), and comes out 20 x 10.
    const FunctionStep turn = stepOf("Rotate Intelligently", 70, {90, 0, 0});
    EXPECT_EQ(PictureMemoryNeed(10, 20, {turn}, fields), 16u * 200 + 5 * (26 * 26 * 4) + 12 * 200);
    // A Resize that cannot be applied leaves the size.
    const FunctionStep nothing = stepOf("Resize", 59, {0, 10, 1});
    EXPECT_EQ(PictureMemoryNeed(10, 10, {nothing}, fields), PictureMemoryNeed(10, 10, {}, fields));

    const uint64_t GiB = uint64_t(1) << 30, MiB = uint64_t(1) << 20;
    // Eight GiB among seven workers: the pool may keep 256 MiB in 8 buffers a worker.
    const BatchMemoryPlan large = PlanBatchMemory(8 * GiB, 7);
    EXPECT_EQ(large.pool, (PixelPoolLimits{7 * 256 * MiB, 56}));
    EXPECT_EQ(large.pictures, 8 * GiB - 7 * 256 * MiB);
    // A small share: the pool a quarter of it.
    const BatchMemoryPlan small = PlanBatchMemory(40 * MiB, 8);
    EXPECT_EQ(small.pool, (PixelPoolLimits{10 * MiB, 64}));
    EXPECT_EQ(small.pictures, 30 * MiB);
}

} // namespace
} // namespace tl::test
