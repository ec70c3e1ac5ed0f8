// The batch run with a decoder program that crashes on some files and hangs on another (the test
// program that does so where a PNG file begins with "crash" or "hang", and gives every other file
// the same 2 x 1 picture of (1, 2, 3) and (4, 5, 6)): each ends only its own picture's read,
// every other picture is processed, and eight workers write what one does.
#include "batch_test_util.h"

#include "workbench/state/output_formats.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

TEST(BatchDecoderFaults, ACrashOrAHangEndsOnlyItsOwnRead) {
    TempDir dir;
    const struct {
        const char* name;
        const char* bytes;
    } files[] = {{"a1.png", "a"},     {"crash.png", "crash"}, {"a3.png", "a"},
                 {"a4.png", "a"},     {"hang.png", "hang"},   {"a6.png", "a"},
                 {"b7.png", "crash"}, {"a8.png", "a"},        {"a9.png", "a"},
                 {"a10.png", "a"},    {"a11.png", "a"},       {"a12.png", "a"}};
    BatchSettings s;
    for (const auto& f : files) {
        s.paths.push_back(dir.file(f.name));
        ASSERT_TRUE(writeFile(s.paths.back(), std::string(f.bytes)));
    }
    s.formatPosition = 9;
    s.formatText = std::string(kOutputFormats[9].text);
    s.genericName = "D";
    s.steps = {negativeStep()};
    // The two pixels, each channel from 255 less itself.
    QImage negativePair(2, 1, QImage::Format_RGB32);
    negativePair.setPixel(0, 0, qRgb(255 - 3, 255 - 2, 255 - 1));
    negativePair.setPixel(1, 0, qRgb(255 - 6, 255 - 5, 255 - 4));

    std::string reports[2];
    std::map<std::string, std::string> outputs[2];
    for (const int32_t workers : {1, 8}) {
        SCOPED_TRACE(workers);
        const std::string out = dir.file("out");
        fs::create_directories(out);
        s.destinationText = out;
        s.workers = workers;
        WorkbenchState state;
        RecordingHost host(state);
        BatchRun run(state, host, {.loadTimeout = 1000, .decoderProgram = TL_FAKE_DECODER});
        ASSERT_EQ(run.Run(s, StepHooks{}), BatchEnd::Completed);
        const std::string& r = host.report;
        for (const char* failed : {"crash.png: The decoder crashed", "b7.png: The decoder crashed",
                                   "hang.png: The decoder timed out"})
            EXPECT_NE(r.find(std::string("\r\n\r\n Could not read ") + failed), std::string::npos)
                << failed << "\n"
                << r;
        for (size_t i = 0; i < std::size(files); ++i) {
            const std::string output = out + "/D" + std::to_string(i + 1) + ".png";
            const bool read = files[i].bytes == std::string("a");
            EXPECT_EQ(fs::exists(output), read) << files[i].name;
            if (read) {
                EXPECT_EQ(readBack(output), negativePair) << files[i].name;
            }
        }
        reports[workers > 1] = r;
        outputs[workers > 1] = contents(out);
        fs::remove_all(out);
    }
    EXPECT_EQ(reports[1], reports[0]);
    expectSameFiles(outputs[1], outputs[0]);
}

} // namespace
} // namespace tl::test
