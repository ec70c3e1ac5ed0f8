// The batch run over 40 photographs of 4000 x 3000 (JPEG quality 90, 4:2:0): Resize to 50%,
// Sharpen and Brightness, saved as JPEG, one picture after another and overlapped (the next
// picture decoded and the previous one encoded while the steps run), beside the decode and the
// encode alone of the same files. Figures are seconds per picture; pin the run to the cores
// it may use (one core for the sequential figure).
#include "engine/image_io/image_loader.h"
#include "engine/image_io/image_saver.h"
#include "image_file_fixtures.h"
#include "workbench/batch/batch_run.h"
#include "workbench/state/output_formats.h"
#include "workbench/state/workbench_state.h"

#include <array>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace tl;

constexpr int kPictures = 40;
constexpr int kJpegGood = 6; // "JPEG - Good Quality"

struct BatchFiles {
    std::string out;
    std::vector<std::string> paths;
    BatchFiles() {
        const bench::PhotoFiles& photo = bench::photoFiles();
        out = photo.dir + "/batch-out";
        std::filesystem::create_directories(out);
        for (int i = 0; i < kPictures; ++i) {
            paths.push_back(photo.dir + "/photo" + std::to_string(i) + ".jpg");
            std::filesystem::copy_file(photo.jpg, paths.back(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
};

const BatchFiles& batchFiles() {
    static const BatchFiles f;
    return f;
}

class QuietHost : public BatchHost {
public:
    void ShowMessage(const UserMessage&) override {}
    void StoreDestination(const std::string&) override {}
    void ReplaceReport(const std::string& text) override { report = text; }
    void AppendReport(const std::string& text) override { report += text; }
    void ShowProgress(int32_t) override {}
    void SetProgress(int32_t) override {}
    void HideProgress() override {}
    void PendingEvents() override {}
    bool StopRequested() override { return false; }
    void PutBackSample() override {}
    bool ShowDestinationAsked() override { return false; }
    bool OpenFolder(const std::string&) override { return true; }
    std::string report;
};

BatchSettings settings(int32_t workers) {
    BatchSettings s;
    s.workers = workers;
    s.paths = batchFiles().paths;
    s.destinationText = batchFiles().out;
    s.formatPosition = kJpegGood;
    s.formatText = std::string(kOutputFormats[kJpegGood].text);
    s.genericName = "Batch";
    s.overwrite = true;
    const auto step = [](const char* name, int32_t id, std::array<int32_t, 3> params) {
        FunctionStep f;
        f.name = name;
        f.FunctionId = id;
        f.Params = params;
        return f;
    };
    s.steps = {
        step("Resize", 59, {bench::kPhotoWidth / 2, bench::kPhotoHeight / 2, 1}), // resampled
        step("Sharpen", 19, {50, 0, 0}), step("Brightness", 1, {20, 0, 0})};
    return s;
}

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void perPicture(benchmark::State& state, long faults) {
    state.counters["s/picture"] =
        benchmark::Counter(double(kPictures) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["faults/picture"] =
        double(faults) / (double(kPictures) * double(state.iterations()));
}

void Batch_Run(benchmark::State& state) {
    const BatchSettings s = settings(int32_t(state.range(0)));
    WorkbenchState workbench;
    QuietHost host;
    BatchRun run(workbench, host);
    run.Run(s, {}); // a first run starts the decoder and fills the buffer pools
    const long before = minorFaults();
    for (auto _ : state) run.Run(s, {});
    perPicture(state, minorFaults() - before);
}
BENCHMARK(Batch_Run)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

// The same files decoded through the decoder program, and a picture of the output's size
// encoded through the saver: what a batch costs without its steps and without overlap.
void Batch_DecodeEncodeOnly(benchmark::State& state) {
    AsyncImageLoader loader;
    Bitmap32 decoded;
    PictureBox half;
    half.image = Bitmap32(bench::kPhotoWidth / 2, bench::kPhotoHeight / 2);
    for (int32_t y = 0; y < half.image.height; ++y)
        for (int32_t x = 0; x < half.image.width; ++x)
            for (int c = 0; c < 3; ++c)
                half.image.row(y)[x * 4 + c] = bench::photoFiles().picture.row(y * 2)[x * 8 + c];
    half.picture = Picture::fromBitmap(half.image);
    const std::string out = batchFiles().out + "/alone.jpg";
    const long before = minorFaults();
    for (auto _ : state)
        for (const std::string& path : batchFiles().paths) {
            loader.start(path, "jpg");
            loader.collect(decoded);
            SaveImageFile(half, "jpg", out, true, kJpegGood);
        }
    perPicture(state, minorFaults() - before);
}
BENCHMARK(Batch_DecodeEncodeOnly)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

} // namespace
