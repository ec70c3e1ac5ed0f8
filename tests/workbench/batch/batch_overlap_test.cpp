// A run that overlaps its pictures (the next one decoded during the steps, the previous one
// encoded on a worker thread) writes the same files and the same report, byte for byte, as a
// run one picture after another, also when reads and saves fail among the pictures.
#include "batch_test_util.h"

#include "workbench/state/output_formats.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

TEST(BatchOverlap, OutputsAndReportAreThoseOfARunOnePictureAfterAnother) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
        const std::string p = dir.file("p" + std::to_string(i) + (i % 3 == 2 ? ".bmp" : ".jpg"));
        // Two sizes in turn, so buffers are both reused and replaced.
        ASSERT_TRUE(
            writeSeeded(p, i % 2 ? 64 : 48, i % 2 ? 40 : 36, i * 11, i % 3 == 2 ? "BMP" : "JPG"));
        paths.push_back(p);
    }
    ASSERT_TRUE(writeFile(dir.file("bad.jpg"), std::string("not a picture")));
    paths.insert(paths.begin() + 3, dir.file("bad.jpg"));
    ASSERT_TRUE(
        writeFile(dir.file("p.gif"), gifBytes(5, 4, [](int x, int y) { return (x * y) % 2; })));
    paths.insert(paths.begin() + 5, dir.file("p.gif"));

    const FunctionStep resize = stepOf("Resize", 59, {30, 20, 1});
    const FunctionStep brightness = stepOf("Brightness", 1, {40, 0, 0});

    std::string reports[2];
    for (const bool overlap : {false, true}) {
        // One destination for both, so the reports can match: the first run's is moved aside.
        const std::string out = dir.file("out");
        fs::create_directories(out);
        // An output already there, kept: its line is reported in its place all the same.
        ASSERT_TRUE(writeFile(out + "/R2.jpg", std::string("old")));
        BatchSettings s;
        s.paths = paths;
        s.destinationText = out;
        s.formatPosition = 6;
        s.formatText = std::string(kOutputFormats[6].text);
        s.genericName = "R";
        s.steps = {resize, negativeStep(), brightness};
        WorkbenchState state;
        RecordingHost host(state);
        BatchRun run(state, host, {.overlap = overlap});
        ASSERT_EQ(run.Run(s, StepHooks{}), BatchEnd::Completed);
        reports[overlap] = host.report;
        fs::rename(out, dir.file(overlap ? "overlapped" : "sequential"));
    }
    const std::string seq = dir.file("sequential"), ovl = dir.file("overlapped");
    EXPECT_EQ(reports[1], reports[0]);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(seq)) {
        const std::string name = e.path().filename();
        EXPECT_EQ(readFile(ovl + "/" + name), readFile(seq + "/" + name)) << name;
        ++files;
    }
    EXPECT_EQ(files, 8u); // nine positions, one not read
    EXPECT_EQ(std::distance(fs::directory_iterator(ovl), fs::directory_iterator()), 8);
    EXPECT_EQ(readFile(ovl + "/R2.jpg"), "old");
}

} // namespace
} // namespace tl::test
