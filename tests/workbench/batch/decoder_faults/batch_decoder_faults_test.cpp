// The batch run where the decoder program crashes on one file and hangs on another (this
// binary's decoder is the test program that does so on request, and gives every other file the
// same 2 x 1 picture of (1, 2, 3) and (4, 5, 6)): each ends only its own picture's read, every
// other picture is processed, and eight workers write what one does.
#include "../batch_test_util.h"

#include "workbench/state/output_formats.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

TEST(BatchDecoderFaults, ACrashOrAHangEndsOnlyItsOwnRead) {
    TempDir dir;
    const std::vector<std::string> names = {"a1.png",   "crash.png", "a3.png",    "a4.png",
                                            "hang.png", "a6.png",    "crash.bmp", "a8.png",
                                            "a9.png",   "a10.png",   "a11.png",   "a12.png"};
    BatchSettings s;
    for (const std::string& n : names) {
        s.paths.push_back(dir.file(n));
        ASSERT_TRUE(writeFile(s.paths.back(), std::string("any bytes"))); // never read here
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
        BatchRun run(state, host, {.loadTimeout = 1000});
        ASSERT_EQ(run.Run(s, StepHooks{}), BatchEnd::Completed);
        const std::string& r = host.report;
        EXPECT_NE(r.find("\r\n\r\n Could not read crash.png: The decoder crashed"),
                  std::string::npos)
            << r;
        EXPECT_NE(r.find("\r\n\r\n Could not read crash.bmp: The decoder crashed"),
                  std::string::npos)
            << r;
        EXPECT_NE(r.find("\r\n\r\n Could not read hang.png: The decoder timed out"),
                  std::string::npos)
            << r;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string output = out + "/D" + std::to_string(i + 1) + ".png";
            const bool fails = names[i][0] != 'a';
            EXPECT_EQ(fs::exists(output), !fails) << names[i];
            if (!fails) {
                EXPECT_EQ(readBack(output), negativePair) << names[i];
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
