// The batch run end to end without a window: real files in a temporary folder, read through
// the decoder program and the picture loader, written by the saver, and the report to the byte.
#include "batch_test_util.h"

#include "workbench/batch/output_paths.h"
#include "workbench/state/output_formats.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        fs::create_directories(out());
    }
    std::string in(const std::string& name) const { return dir.file(name); }
    std::string out() const { return dir.file("out"); }
    std::string out(const std::string& name) const { return out() + "/" + name; }

    // Four workers: more than most of these baskets hold pictures.
    BatchSettings settings(std::vector<std::string> paths, int format = 9) {
        BatchSettings s;
        s.paths = std::move(paths);
        s.destinationText = out();
        s.formatPosition = format;
        s.formatText = std::string(kOutputFormats[size_t(format)].text);
        s.genericName = "Sample";
        s.workers = 4;
        return s;
    }
    BatchEnd run(const BatchSettings& s) {
        BatchRun batch(state, host);
        return batch.Run(s, hooks);
    }
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    WorkbenchState state;
    RecordingHost host{state};
    StepHooks hooks;
};

TEST_F(BatchRunTest, EveryPictureThroughTheStepsIntoItsPositionWithTheReportToTheByte) {
    // Both roads: the decoder program (PNG, and BMP in capitals) and the picture loader (GIF in
    // capitals); an extension is lower-cased before it chooses the road.
    ASSERT_TRUE(writeSeeded(in("a.png"), 4, 3, 10, "PNG"));
    ASSERT_TRUE(writeSeeded(in("b.BMP"), 3, 5, 40, "BMP"));
    ASSERT_TRUE(writeFile(in("c.GIF"), gifBytes(2, 2, [](int x, int y) { return (x + y) % 2; })));
    BatchSettings s = settings({in("a.png"), in("b.BMP"), in("c.GIF")}, 8);
    s.steps = {negativeStep()};
    host.showDestination = true;

    ASSERT_EQ(run(s), BatchEnd::Completed);

    const std::string d = out() + "/";
    EXPECT_EQ(host.report,
              " Please Wait... Batch Image Processing in Progress!\r\n\r\n"
              "Total Number of files to be Processed: 3\r\n"
              "Total Number of functions to be Applied: 1\r\n"
              "Destination Folder: " +
                  d +
                  "\r\n"
                  "Format Selected to save the processed images: 'BMP - Windows Bitmap '\r\n"
                  "Generic Name for the processed image: 'Sample'\r\n"
                  "\r\n\r\n Processing a.png\r\n Applied Negative\r\n Processed Image Saved as "
                  "Sample1.bmp"
                  "\r\n\r\n Processing b.BMP\r\n Applied Negative\r\n Processed Image Saved as "
                  "Sample2.bmp"
                  "\r\n\r\n Processing c.GIF\r\n Applied Negative\r\n Processed Image Saved as "
                  "Sample3.bmp"
                  "\r\n\r\n Processing Completed!");
    EXPECT_EQ(host.log, std::vector<std::string>(
                            {"store " + d, "header", "show 3", "hide", "put back", "open " + d}));
    EXPECT_TRUE(host.progressCountsUpTo(3));
    EXPECT_EQ(host.stored, d);

    EXPECT_EQ(outputs(), std::vector<std::string>({"Sample1.bmp", "Sample2.bmp", "Sample3.bmp"}));
    EXPECT_EQ(readBack(out("Sample1.bmp")), negative(seededPicture(4, 3, 10)));
    EXPECT_EQ(readBack(out("Sample2.bmp")), negative(seededPicture(3, 5, 40)));
    QImage gif(2, 2, QImage::Format_RGB32); // red and blue in a check, inverted
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            gif.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 0) : qRgb(0, 255, 255));
    EXPECT_EQ(readBack(out("Sample3.bmp")), gif);

    // The workbench is back on the sample picture, no longer marked as running.
    EXPECT_FALSE(state.BatchRunning);
    EXPECT_EQ(state.picture.PictureWidth, 3);
    EXPECT_EQ(state.picture.PictureHeight, 2);
}

TEST_F(BatchRunTest, NoStepsAnEmptyNameAndTheDestinationAsTyped) {
    ASSERT_TRUE(writeSeeded(in("x.png"), 3, 2, 5, "PNG"));
    ASSERT_TRUE(writeSeeded(in("y.bmp"), 2, 2, 60, "BMP"));
    BatchSettings s = settings({in("x.png"), in("y.bmp")});
    s.genericName = "";
    s.destinationText = out() + "/"; // a final "/" is kept, not doubled

    ASSERT_EQ(run(s), BatchEnd::Completed);
    EXPECT_NE(host.report.find("Total Number of functions to be Applied: 0\r\n"),
              std::string::npos);
    EXPECT_NE(host.report.find("Generic Name for the processed image: ''\r\n"), std::string::npos);
    EXPECT_NE(host.report.find("Destination Folder: " + out() + "/\r\n"), std::string::npos);
    EXPECT_EQ(host.report.find("\r\n Applied"), std::string::npos);
    EXPECT_EQ(outputs(), std::vector<std::string>({"1.png", "2.png"}));
    EXPECT_EQ(readBack(out("1.png")), seededPicture(3, 2, 5));
    EXPECT_EQ(readBack(out("2.png")), seededPicture(2, 2, 60));
    EXPECT_EQ(host.log.back(), "put back"); // not asked to open the folder
}

TEST_F(BatchRunTest, StepsRunInOrderAndAResizeGivesTheOutputItsSize) {
    ASSERT_TRUE(writeSeeded(in("a.png"), 8, 6, 0, "PNG"));
    BatchSettings s = settings({in("a.png")});
    // Nearest neighbour: every second pixel.
    const FunctionStep resize = stepOf("Resize", 59, {4, 3, 0});
    s.steps = {resize, negativeStep()};

    ASSERT_EQ(run(s), BatchEnd::Completed);
    EXPECT_NE(host.report.find("\r\n Applied Resize\r\n Applied Negative\r\n Processed"),
              std::string::npos);
    const QImage got = readBack(out("Sample1.png"));
    ASSERT_EQ(got.size(), QSize(4, 3));
    EXPECT_EQ(got, negative(seededPicture(8, 6, 0).scaled(4, 3)));
}

// A step that cannot be applied to a picture says so in that picture's block, and the picture
// goes on without it: a Resize keeping the proportions of a picture 40 wide and 1 high to a
// width of 4 (a height of 0.1, rounded to 0), and a step naming no function (63, as a function
// list can carry it).
TEST_F(BatchRunTest, AStepThatCannotBeAppliedSaysSoAndThePictureGoesOnWithoutIt) {
    ASSERT_TRUE(writeSeeded(in("a.png"), 8, 6, 0, "PNG"));
    ASSERT_TRUE(writeSeeded(in("wide.png"), 40, 1, 3, "PNG"));
    BatchSettings s = settings({in("a.png"), in("wide.png")});
    FunctionStep resize = stepOf("Resize", 59, {4, 0, 0});
    resize.OptionFlag = true;
    s.steps = {resize, negativeStep(), stepOf("Nothing", 63)};

    ASSERT_EQ(run(s), BatchEnd::Completed);
    const std::string pictures = host.report.substr(host.report.find("\r\n\r\n Processing a"));
    EXPECT_EQ(pictures, "\r\n\r\n Processing a.png\r\n Applied Resize\r\n Applied Negative"
                        "\r\n Nothing could not be applied: it names no function"
                        "\r\n Processed Image Saved as Sample1.png"
                        "\r\n\r\n Processing wide.png"
                        "\r\n Resize could not be applied: the new height is 0\r\n Applied Negative"
                        "\r\n Nothing could not be applied: it names no function"
                        "\r\n Processed Image Saved as Sample2.png"
                        "\r\n\r\n Processing Completed!");
    EXPECT_EQ(readBack(out("Sample1.png")), negative(seededPicture(8, 6, 0).scaled(4, 3)));
    EXPECT_EQ(readBack(out("Sample2.png")), negative(seededPicture(40, 1, 3)));
}

TEST_F(BatchRunTest, StartChecksRefuseWithTheirMessageAndTouchNothingElse) {
    ASSERT_TRUE(writeSeeded(in("a.png"), 2, 2, 0, "PNG"));
    ASSERT_TRUE(writeSeeded(out("Sample1.png"), 2, 2, 1, "PNG"));
    const std::string d = out() + "/";
    const struct {
        const char* what;
        std::function<void(BatchSettings&)> change;
        UserMessage message;
        bool stored; // the destination reached DestFolder before the refusal
    } cases[] = {
        {"empty basket", [](BatchSettings& s) { s.paths.clear(); }, batch_messages::kNoFiles,
         false},
        {"empty destination", [](BatchSettings& s) { s.destinationText = ""; },
         batch_messages::kInvalidFolder, false},
        {"missing folder", [&](BatchSettings& s) { s.destinationText = dir.file("none"); },
         batch_messages::kInvalidFolder, false},
        {"a file as folder", [&](BatchSettings& s) { s.destinationText = in("a.png"); },
         batch_messages::kInvalidFolder, false},
        {"no format",
         [](BatchSettings& s) {
             s.formatText = "";
             s.formatPosition = -1;
         },
         batch_messages::kNoFormat, true},
        {"name with a folder", [](BatchSettings& s) { s.genericName = "sub/x"; },
         batch_messages::kNameLeavesFolder, true},
        {"name with NUL", [](BatchSettings& s) { s.genericName = std::string("a\0b", 3); },
         batch_messages::kNameLeavesFolder, true},
        // An output that would be made where a basket path leads, whatever the overwrite rule.
        {"output is a basket file not there yet",
         [&](BatchSettings& s) {
             s.paths = {in("a.png"), out() + "/./Sample2.png"};
         },
         batch_messages::OutputOverBasketFile({out() + "/./Sample2.png", false}), true},
        // With overwrite on, a basket file replaced: by its path, and by a link leading to it.
        {"output is a basket file",
         [&](BatchSettings& s) {
             s.paths = {out("Sample1.png")};
             s.overwrite = true;
         },
         batch_messages::OutputOverBasketFile({out("Sample1.png"), true}), true},
        {"output is a basket file by a link",
         [&](BatchSettings& s) {
             fs::create_symlink(out("Sample1.png"), in("link.png"));
             s.paths = {in("link.png")};
             s.overwrite = true;
         },
         batch_messages::OutputOverBasketFile({in("link.png"), true}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost fresh(state);
        fresh.report = "previous report";
        BatchSettings s = settings({in("a.png")});
        c.change(s);
        BatchRun batch(state, fresh);
        EXPECT_EQ(batch.Run(s, hooks), BatchEnd::Refused);
        ASSERT_EQ(fresh.messages.size(), 1u);
        EXPECT_EQ(fresh.messages[0], c.message);
        EXPECT_EQ(fresh.report, "previous report");
        EXPECT_EQ(fresh.stored, c.stored ? d : "");
        EXPECT_EQ(outputs(), std::vector<std::string>({"Sample1.png"}));
        EXPECT_FALSE(state.BatchRunning);
    }
}

TEST_F(BatchRunTest, WhatTheSaverDidIsWhatTheReportSays) {
    ASSERT_TRUE(writeSeeded(in("a.png"), 2, 2, 1, "PNG"));
    ASSERT_TRUE(writeSeeded(in("b.png"), 2, 2, 2, "PNG"));
    ASSERT_TRUE(writeFile(out("Sample1.png"), std::string("keep me")));
    BatchSettings s = settings({in("a.png"), in("b.png")});

    // Overwrite off: the existing file stays and the report says it was not saved.
    ASSERT_EQ(run(s), BatchEnd::Completed);
    EXPECT_EQ(readFile(out("Sample1.png")), "keep me");
    EXPECT_NE(host.report.find("\r\n Not saved, the file exists: Sample1.png\r\n\r\n Processing b"),
              std::string::npos);
    EXPECT_NE(host.report.find("\r\n Processed Image Saved as Sample2.png"), std::string::npos);
    EXPECT_EQ(host.report.find("Saved as Sample1"), std::string::npos);

    // Overwrite on: replaced.
    s.overwrite = true;
    ASSERT_EQ(run(s), BatchEnd::Completed);
    EXPECT_EQ(readBack(out("Sample1.png")), seededPicture(2, 2, 1));
    EXPECT_NE(host.report.find("Saved as Sample1.png"), std::string::npos);
}

// A staging file that a killed save left in the destination goes with the run's saves.
TEST_F(BatchRunTest, ARunRemovesTheStagingFileAKilledSaveLeftInTheDestination) {
    ASSERT_TRUE(writeSeeded(in("a.png"), 2, 2, 1, "PNG"));
    ASSERT_TRUE(writeFile(out(".tessaloom-00000000000000ff.tmp"), std::string(3000, 'x')));
    ASSERT_EQ(run(settings({in("a.png")})), BatchEnd::Completed);
    EXPECT_EQ(outputs(), std::vector<std::string>{"Sample1.png"});
}

TEST(BatchOutputPaths, DestinationNameAndPosition) {
    EXPECT_EQ(DestinationPath(""), "");
    EXPECT_EQ(DestinationPath("/out"), "/out/");
    EXPECT_EQ(DestinationPath("/out/"), "/out/");
    EXPECT_EQ(OutputName("Sample", 3, "jpg"), "Sample3.jpg");
    EXPECT_EQ(OutputName(" a ", 40000, "png"), " a 40000.png"); // blanks kept; past 16 bits
    // Only a separator or a NUL can take an output out of the folder; dots are a name's own.
    for (const char* name : {"my.photo.", "..", "a..b", ". "})
        EXPECT_FALSE(GenericNameLeavesFolder(name)) << name;
    using namespace std::string_literals;
    for (const std::string& name : {"a/b"s, "/"s, "a\0b"s})
        EXPECT_TRUE(GenericNameLeavesFolder(name)) << name;
}

// The outputs are the run's own names in the destination: a link found at one is replaced with
// overwrite on and counts as an existing file with it off; nothing outside the folder is
// written or made. With overwrite off a basket file at an output name is skipped, not refused.
TEST_F(BatchRunTest, OutputsStayInTheFolderAndOverwriteOffRefusesNothing) {
    ASSERT_TRUE(writeSeeded(in("a.png"), 2, 2, 1, "PNG"));
    ASSERT_TRUE(writeSeeded(in("b.png"), 2, 2, 2, "PNG"));
    ASSERT_TRUE(writeSeeded(out("Sample1.png"), 3, 3, 9, "PNG"));
    // The basket's own file at output 1.
    BatchSettings s = settings({out("Sample1.png"), in("b.png")});
    ASSERT_EQ(run(s), BatchEnd::Completed);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(readBack(out("Sample1.png")), seededPicture(3, 3, 9));
    EXPECT_NE(host.report.find("Not saved, the file exists: Sample1.png"), std::string::npos);
    EXPECT_EQ(readBack(out("Sample2.png")), seededPicture(2, 2, 2));

    // Links at both output names: to a file elsewhere, and to no file.
    fs::remove(out("Sample1.png"));
    fs::remove(out("Sample2.png"));
    fs::create_directory(in("elsewhere"));
    const std::string victim = in("elsewhere/victim.png");
    ASSERT_TRUE(writeFile(victim, std::string("precious")));
    fs::create_symlink(victim, out("Sample1.png"));
    fs::create_symlink(in("elsewhere/made.png"), out("Sample2.png"));
    s.paths = {in("a.png"), in("b.png")};
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        s.overwrite = overwrite;
        for (const int32_t workers : {1, 2}) {
            s.workers = workers;
            ASSERT_EQ(run(s), BatchEnd::Completed);
        }
        EXPECT_EQ(readFile(victim), "precious");
        EXPECT_FALSE(fs::exists(fs::symlink_status(in("elsewhere/made.png"))));
        EXPECT_EQ(fs::is_symlink(out("Sample1.png")), !overwrite);
        EXPECT_EQ(fs::is_symlink(out("Sample2.png")), !overwrite);
        EXPECT_EQ(host.report.find("Not saved, the file exists: Sample2.png") != std::string::npos,
                  !overwrite);
    }
    EXPECT_EQ(readBack(out("Sample1.png")), seededPicture(2, 2, 1));
    EXPECT_EQ(readBack(out("Sample2.png")), seededPicture(2, 2, 2));

    // Dots in the generic name stay in the folder.
    s.genericName = "..";
    ASSERT_EQ(run(s), BatchEnd::Completed);
    EXPECT_EQ(readBack(out("..1.png")), seededPicture(2, 2, 1));
}

// A basket path that leads through a link at an output name would read what the run wrote
// there: with overwrite on that is refused, though the link's own target is not harmed.
TEST_F(BatchRunTest, ABasketPathThroughALinkAtAnOutputNameIsRefusedWithOverwriteOn) {
    ASSERT_TRUE(writeSeeded(in("a.png"), 2, 2, 1, "PNG"));
    fs::create_symlink(in("a.png"), out("Sample1.png"));
    fs::create_symlink(out("Sample1.png"), in("via.png"));
    BatchSettings s = settings({in("a.png"), in("via.png")});
    s.overwrite = true;
    EXPECT_EQ(run(s), BatchEnd::Refused);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], batch_messages::OutputOverBasketFile({in("via.png"), true}));
    // The link to a basket file alone harms nothing: it is replaced.
    s.paths = {in("a.png")};
    host.messages.clear();
    EXPECT_EQ(run(s), BatchEnd::Completed);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(fs::is_symlink(out("Sample1.png")));
    EXPECT_EQ(readBack(in("a.png")), seededPicture(2, 2, 1));

    // A destination given by a link: the outputs are told by the folder it leads to.
    fs::create_directory_symlink(out(), in("outlink"));
    s.destinationText = in("outlink");
    s.paths = {out("Sample1.png")};
    EXPECT_EQ(run(s), BatchEnd::Refused);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], batch_messages::OutputOverBasketFile({out("Sample1.png"), true}));
}

// The destination is opened once, when the run starts: renamed and replaced by a link to
// another folder while the run goes on, it still receives every picture, and the other folder
// nothing, not even over its own file of an output's name.
TEST_F(BatchRunTest, ADestinationSwappedForALinkDuringTheRunKeepsReceivingTheOutputs) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) {
        paths.push_back(in("p" + std::to_string(i) + ".png"));
        ASSERT_TRUE(writeSeeded(paths.back(), 3, 2, i * 10, "PNG"));
    }
    const std::string other = dir.file("other"), moved = dir.file("moved");
    fs::create_directories(other);
    ASSERT_TRUE(writeFile(other + "/Sample3.png", std::string("theirs")));
    BatchSettings s = settings(paths);
    s.overwrite = true;
    for (const int32_t workers : {1, 3}) {
        SCOPED_TRACE(workers);
        s.workers = workers;
        fs::remove(out());
        fs::remove_all(moved);
        fs::create_directories(out());
        bool swapped = false;
        host.onEvents = [&] { // the window's first events, while the first pictures are read
            if (std::exchange(swapped, true)) return;
            fs::rename(out(), moved);
            fs::create_directory_symlink(other, out());
        };
        ASSERT_EQ(run(s), BatchEnd::Completed);
        ASSERT_TRUE(fs::is_symlink(out()));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(moved)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, std::vector<std::string>({"Sample1.png", "Sample2.png", "Sample3.png",
                                                   "Sample4.png", "Sample5.png"}));
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(readBack(moved + "/Sample" + std::to_string(i) + ".png"),
                      seededPicture(3, 2, i * 10))
                << i;
        names.clear();
        for (const auto& e : fs::directory_iterator(other)) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"Sample3.png"});
        EXPECT_EQ(readFile(other + "/Sample3.png"), "theirs");
        EXPECT_NE(host.report.find("Saved as Sample5.png\r\n\r\n Processing Completed!"),
                  std::string::npos);
    }
}

} // namespace
} // namespace tl::test
