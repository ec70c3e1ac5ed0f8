// Stop at several points of a run: the run ends within the pictures it had in flight; its report
// is that of a run without Stop up to the last picture it kept, then where it stopped; its
// outputs are exactly those pictures', as a whole run writes them, with nothing half written
// beside them; and the shared random sequence stands where those pictures left it.
#include "batch_test_util.h"

#include "platform/core/random.h"
#include "workbench/batch/batch_report.h"
#include "workbench/state/output_formats.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 16, kWidth = 120, kHeight = 90;
constexpr uint32_t kSeed = 0x2468;

// Where the sequence stands after `pictures` pictures of Noise, which draws three numbers a
// pixel.
uint32_t randomAfter(int pictures) {
    seedSharedRandom(kSeed);
    for (int64_t k = 0; k < int64_t(pictures) * kWidth * kHeight * 3; ++k) sharedRandom();
    return sharedRandomState();
}

class BatchStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 1; k <= kPictures; ++k) {
            s.paths.push_back(dir.file("p" + std::to_string(k) + ".jpg"));
            ASSERT_TRUE(writeSeeded(s.paths.back(), kWidth, kHeight, k * 3, "JPG"));
        }
        s.destinationText = dir.file("out");
        s.formatPosition = 9;
        s.formatText = std::string(kOutputFormats[9].text);
        s.genericName = "S";
        s.steps = {stepOf("Noise", 37, {25, 0, 0}), negativeStep()};
    }

    // A run that asks to stop once `after` pictures are in the report (at the window's first
    // events for 0, never for -1).
    BatchEnd run(int32_t workers, int after, std::string& report,
                 std::map<std::string, std::string>& outputs) {
        fs::remove_all(s.destinationText);
        fs::create_directories(s.destinationText);
        s.workers = workers;
        seedSharedRandom(kSeed);
        WorkbenchState state;
        RecordingHost host(state);
        host.onEvents = [&] {
            size_t shown = 0;
            for (size_t at = 0;
                 (at = host.report.find("\r\n\r\n Processing p", at)) != std::string::npos; ++at)
                ++shown;
            if (after >= 0 && int(shown) >= after) host.stop = true;
        };
        BatchRun batch(state, host);
        const BatchEnd end = batch.Run(s, StepHooks{});
        report = host.report;
        outputs = contents(s.destinationText);
        return end;
    }

    TempDir dir;
    BatchSettings s;
};

TEST_F(BatchStopTest, StopKeepsWholePicturesFromTheBasketsStartAndNothingElse) {
    std::string whole;
    std::map<std::string, std::string> wholeOutputs;
    ASSERT_EQ(run(1, -1, whole, wholeOutputs), BatchEnd::Completed);
    ASSERT_EQ(wholeOutputs.size(), size_t(kPictures));
    // Where each picture's block begins in the whole report; the last, where it says it is done.
    std::vector<size_t> blocks;
    for (size_t at = 0; (at = whole.find("\r\n\r\n Processing ", at)) != std::string::npos; ++at)
        blocks.push_back(at);
    ASSERT_EQ(blocks.size(), size_t(kPictures) + 1);

    const struct {
        int32_t workers;
        int after;
    } cases[] = {{8, 0}, {8, 1}, {8, 7}, {8, 15}, {1, 0}, {1, 3}, {3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, stop after " + std::to_string(c.after));
        std::string report;
        std::map<std::string, std::string> outputs;
        const BatchEnd end = run(c.workers, c.after, report, outputs);
        const int kept = int(outputs.size());
        EXPECT_GE(kept, c.after);
        EXPECT_EQ(end, kept == kPictures ? BatchEnd::Completed : BatchEnd::Stopped);
        const std::string last = kept == kPictures ? batch_report::CompletedLine()
                                                   : batch_report::StoppedLine(kept, kPictures);
        EXPECT_EQ(report, whole.substr(0, blocks[size_t(kept)]) + last);
        std::map<std::string, std::string> expected;
        for (int k = 1; k <= kept; ++k) {
            const std::string name = "S" + std::to_string(k) + ".png";
            expected[name] = wholeOutputs.at(name);
        }
        expectSameFiles(outputs, expected);
        const uint32_t random = sharedRandomState();
        EXPECT_EQ(random, randomAfter(kept));
    }
}

} // namespace
} // namespace tl::test
