// The batch run on a basket that fights back: files that are corrupt, truncated, empty, not
// readable or gone, among good ones, and a destination that fills up. Every failure is reported,
// every good file is processed, no source file changes and no partial output is left.
#include "batch_test_util.h"

#include "tests/support/small_disk.h"
#include "workbench/state/output_formats.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

// Runs the batch run on a basket of bad input files and on a destination that runs out of room,
// each once with one worker and once with eight, and checks the outputs, the report and the source
// folder. filesIn lists a folder's entry names in sorted order, so the comparisons do not depend
// on directory order. settingsFor builds what every run here shares: Negative as the only step,
// the generic name "Out", and the given format position and worker count. The first test follows
// good files to their own positions among failures; the second follows saves that do not fit.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

BatchSettings settingsFor(std::vector<std::string> paths, const std::string& destination,
                          int format, int32_t workers) {
    BatchSettings s;
    s.paths = std::move(paths);
    s.destinationText = destination;
    s.formatPosition = format;
    // The position indexes kOutputFormats directly, so it must be in range; the tests use 9, whose
    // outputs end in .png, and 8, whose outputs end in .bmp.
    s.formatText = std::string(kOutputFormats[size_t(format)].text);
    s.genericName = "Out";
    s.steps = {negativeStep()};
    s.workers = workers;
    return s;
}

TEST(BatchReliability, BadFilesAmongGoodOnesAreReportedAndNothingElseIsLost) {
    TempDir dir;
    const std::string in = dir.file("in"), out = dir.file("out");
    fs::create_directories(in);
    fs::create_directories(out);
    const auto at = [&](const std::string& name) { return in + "/" + name; };

    ASSERT_TRUE(writeSeeded(at("good1.png"), 5, 4, 1, "PNG"));
    ASSERT_TRUE(writeSeeded(at("good2.bmp"), 4, 4, 2, "BMP"));
    ASSERT_TRUE(writeSeeded(at("good3.png"), 3, 5, 3, "PNG"));
    ASSERT_TRUE(writeFile(at("good4.gif"), gifBytes(3, 2, [](int x, int) { return x % 2; })));
    ASSERT_TRUE(writeFile(at("corrupt.jpg"), std::string("\xFF\xD8\xFF\xE0 this is no JPEG", 21)));
    ASSERT_TRUE(writeFile(at("corrupt.gif"), std::string("GIF89a\x10\x00\x10\x00 nonsense")));
    const std::string bmp = readFile(at("good2.bmp"));
    ASSERT_TRUE(writeFile(at("truncated.bmp"), bmp.substr(0, bmp.size() / 2)));
    ASSERT_TRUE(writeFile(at("empty.png"), std::string()));
    // A named pipe under a picture's name, not a regular file; the snapshot below skips it, since
    // reading it would block.
    ASSERT_EQ(::mkfifo(at("fifo.png").c_str(), 0644), 0);
    fs::create_directories(at("folder.bmp"));
    ASSERT_TRUE(writeSeeded(at("vanished.png"), 2, 2, 9, "PNG"));

    const std::vector<std::string> names = {
        "good1.png",   "corrupt.jpg", "truncated.bmp", "good2.bmp",    "empty.png", "fifo.png",
        "corrupt.gif", "folder.bmp",  "good3.png",     "vanished.png", "good4.gif"};
    std::vector<std::string> paths;
    for (const auto& n : names) paths.push_back(at(n));
    // Its path stays in the basket, so the run meets a file that is gone, and the source folder
    // ends with one entry fewer than the basket has names.
    fs::remove(at("vanished.png")); // in the basket, gone before the run

    // Bytes of every regular source file before the runs, compared after both runs to show nothing
    // was written to them.
    std::map<std::string, std::string> before;
    for (const auto& n : filesIn(in))
        if (fs::is_regular_file(at(n))) before[n] = readFile(at(n));

    for (const int32_t workers : {1, 8}) {
        SCOPED_TRACE(workers);
        // Emptied for each worker count, so filesIn sees only this run's outputs.
        fs::remove_all(out);
        fs::create_directories(out);
        WorkbenchState state;
        RecordingHost host(state);
        BatchRun run(state, host);
        // Outputs are named by basket position: the good files sit at 1, 4, 9 and 11, and in
        // string order Out11 sorts before Out4.
        ASSERT_EQ(run.Run(settingsFor(paths, out, 9, workers), StepHooks{}), BatchEnd::Completed);

        // The good ones at their own positions, the right picture in each.
        EXPECT_EQ(filesIn(out),
                  std::vector<std::string>({"Out1.png", "Out11.png", "Out4.png", "Out9.png"}));
        EXPECT_EQ(readBack(out + "/Out1.png"), negative(seededPicture(5, 4, 1)));
        EXPECT_EQ(readBack(out + "/Out4.png"), negative(seededPicture(4, 4, 2)));
        EXPECT_EQ(readBack(out + "/Out9.png"), negative(seededPicture(3, 5, 3)));
        EXPECT_EQ(readBack(out + "/Out11.png").size(), QSize(3, 2));

        // Every bad one said so, in its place, and never as saved.
        size_t from = 0;
        // Each search starts where the last match ended, so every block must appear in basket
        // order; rfind at 0 tests that a name starts with "good".
        for (size_t i = 0; i < names.size(); ++i) {
            const bool good = names[i].rfind("good", 0) == 0;
            const std::string line = good ? "\r\n\r\n Processing " + names[i] + "\r\n"
                                          : "\r\n\r\n Could not read " + names[i] + ": ";
            const size_t found = host.report.find(line, from);
            ASSERT_NE(found, std::string::npos) << line << "\n" << host.report;
            from = found + line.size();
        }
        // The sample picture is put back once per run, however many reads failed.
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "put back"), 1);
        const auto saved = [&](const std::string& s) {
            size_t k = 0, count = 0;
            while ((k = host.report.find(s, k)) != std::string::npos) ++count, ++k;
            return count;
        };
        EXPECT_EQ(saved("Processed Image Saved as"), 4u);
        // Seven is the eleven names less the four good ones.
        EXPECT_EQ(saved("Could not read"), 7u);
    }

    // No source file changed.
    for (const auto& [n, bytes] : before) EXPECT_EQ(readFile(at(n)), bytes) << n;
    EXPECT_EQ(filesIn(in).size(), names.size() - 1);
}

TEST(BatchReliability, ADestinationThatFillsUpReportsEachFailedSaveAndKeepsNoPartialFile) {
    TempDir dir;
    SmallDisk disk;
    ASSERT_TRUE(disk.ok());
    // Small pictures fit; the large one does not, on either road of the disk.
    ASSERT_TRUE(writeSeeded(dir.file("s1.png"), 20, 20, 1, "PNG"));
    // The test relies on the 20 x 20 outputs fitting on the small disk and the 80 x 80 and 90 x 70
    // ones not fitting.
    ASSERT_TRUE(writeSeeded(dir.file("big.png"), 80, 80, 2, "PNG"));
    ASSERT_TRUE(writeSeeded(dir.file("s3.png"), 20, 20, 3, "PNG"));
    ASSERT_TRUE(writeSeeded(dir.file("big2.png"), 90, 70, 4, "PNG"));
    const std::vector<std::string> paths = {dir.file("s1.png"), dir.file("big.png"),
                                            dir.file("s3.png"), dir.file("big2.png")};
    for (const int32_t workers : {1, 8}) {
        SCOPED_TRACE(workers);
        // Removes the files one by one, keeping the disk's folder itself for the next run.
        for (const auto& n : filesIn(disk.path())) fs::remove(disk.file(n));
        WorkbenchState state;
        RecordingHost host(state);
        BatchRun run(state, host);
        ASSERT_EQ(run.Run(settingsFor(paths, disk.path(), 8, workers), StepHooks{}),
                  BatchEnd::Completed);

        // Only the two saves that succeeded are left; a failed save leaves neither its output nor
        // any other file behind.
        EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>({"Out1.bmp", "Out3.bmp"}));
        EXPECT_EQ(readBack(disk.file("Out1.bmp")), negative(seededPicture(20, 20, 1)));
        EXPECT_EQ(readBack(disk.file("Out3.bmp")), negative(seededPicture(20, 20, 3)));
        for (const char* name : {"Out2.bmp", "Out4.bmp"}) {
            EXPECT_NE(host.report.find(std::string("\r\n Could not save ") + name + ": "),
                      std::string::npos)
                << host.report;
            // A save that failed must never also be reported as saved.
            EXPECT_EQ(host.report.find(std::string("Saved as ") + name), std::string::npos);
        }
        // The save after a failed one still succeeds, since the failed save left no space taken.
        EXPECT_NE(host.report.find("Saved as Out3.bmp"), std::string::npos);
    }
}

} // namespace
} // namespace tl::test
