// A picture read from a damaged file (a JPEG cut short, whose missing rows the library fills
// in) is processed and saved like the others, and its report block says that the file is
// damaged and what the library said, with one worker and with eight alike.
#include "batch_test_util.h"

#include "workbench/batch/batch_report.h"
#include "workbench/state/output_formats.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

TEST(BatchDamage, ADamagedFileIsProcessedAndNamedInTheReport) {
    TempDir dir;
    ASSERT_TRUE(writeSeeded(dir.file("a.jpg"), 64, 48, 1, "JPG"));
    ASSERT_TRUE(writeSeeded(dir.file("whole.jpg"), 64, 48, 2, "JPG"));
    const std::string jpeg = readFile(dir.file("whole.jpg"));
    ASSERT_TRUE(writeFile(dir.file("cut.jpg"), jpeg.substr(0, jpeg.size() * 2 / 3)));
    ASSERT_TRUE(writeSeeded(dir.file("c.png"), 30, 20, 3, "PNG"));
    const std::vector<std::string> paths = {dir.file("a.jpg"), dir.file("cut.jpg"),
                                            dir.file("c.png")};
    std::string reports[2];
    for (const int32_t workers : {1, 8}) {
        SCOPED_TRACE(workers);
        const std::string out = dir.file("out" + std::to_string(workers));
        fs::create_directories(out);
        const BatchSettings s{.paths = paths,
                              .destinationText = out,
                              .formatText = std::string(kOutputFormats[9].text),
                              .formatPosition = 9,
                              .genericName = "D",
                              .steps = {negativeStep()},
                              .workers = workers};
        WorkbenchState state;
        RecordingHost host(state);
        BatchRun run(state, host);
        ASSERT_EQ(run.Run(s, StepHooks{}), BatchEnd::Completed);
        // Every picture saved, the damaged one too, at its full size.
        for (const char* name : {"D1.png", "D2.png", "D3.png"})
            EXPECT_TRUE(fs::exists(out + "/" + name)) << name;
        EXPECT_EQ(readBack(out + "/D2.png").size(), QSize(64, 48));
        // The notice right after the damaged picture's processing line, and nowhere else.
        const std::string notice = std::string(batch_report::kNewLine) +
                                   " The file is damaged, the picture may be incomplete: ";
        const std::string block = "\r\n\r\n Processing cut.jpg" + notice;
        const size_t at = host.report.find(block);
        ASSERT_NE(at, std::string::npos) << host.report;
        EXPECT_EQ(host.report.find("Premature end of JPEG file", at), at + block.size())
            << host.report;
        EXPECT_EQ(host.report.find(notice), host.report.rfind(notice));
        EXPECT_NE(host.report.find("\r\n Applied Negative", at), std::string::npos);
        reports[workers > 1] = host.report;
    }
    // Both runs wrote the same report (the destination named in it aside).
    const auto body = [](const std::string& r) { return r.substr(r.find("Format Selected")); };
    EXPECT_EQ(body(reports[1]), body(reports[0]));
}

} // namespace
} // namespace tl::test
