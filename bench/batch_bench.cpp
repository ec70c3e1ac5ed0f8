// The batch run as a person waits on it, in real time. Forty photographs of 4000 x 3000 (JPEG
// quality 90, 4:2:0) through Resize to 50%, Sharpen and Brightness, saved as JPEG, with 1, 2, 4
// and 8 workers; ten thousand small pictures (320 x 240 JPEGs) through the same steps with 1
// and 8 workers. Beside them the floor: libjpeg-turbo decoding the 4000 x 3000 file and
// encoding a 2000 x 1500 picture (quality 75, 4:2:0, as "JPEG - Good Quality"), on one core;
// and our own decode and encode roads alone. Figures are seconds per picture; CPU time is the
// whole program's, and beside it the decoder processes'.
#include "engine/image_io/image_loader.h"
#include "engine/image_io/image_saver.h"
#include "image_file_fixtures.h"
#include "workbench/batch/batch_run.h"
#include "workbench/state/output_formats.h"
#include "workbench/state/workbench_state.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace tl;

constexpr int kPhotos = 40;
constexpr int kSmallPictures = 10000;
constexpr int32_t kSmallWidth = 320, kSmallHeight = 240;
constexpr int kJpegGood = 6; // "JPEG - Good Quality"
constexpr int kGoodQuality = 75;

// `count` copies of one file in a folder of their own, and a destination beside them.
struct BatchFiles {
    std::string out;
    std::vector<std::string> paths;
    BatchFiles(const std::string& source, const std::string& name, int count) {
        const std::string dir = bench::photoFiles().dir + "/" + name;
        out = dir + "-out";
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(out);
        for (int i = 0; i < count; ++i) {
            paths.push_back(dir + "/" + std::to_string(i) + ".jpg");
            std::filesystem::copy_file(source, paths.back(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
};

const BatchFiles& photos() {
    static const BatchFiles f(bench::photoFiles().jpg, "photos", kPhotos);
    return f;
}

// A 320 x 240 part of the photograph, as a JPEG of quality 90.
const BatchFiles& smallPictures() {
    static const BatchFiles f(
        [] {
            const std::string path = bench::photoFiles().dir + "/small.jpg";
            FiBitmap part(FreeImage_Copy(bench::photoFiles().dib24.get(), 1000, 1000,
                                         1000 + kSmallWidth, 1000 + kSmallHeight));
            FreeImage_Save(FIF_JPEG, part.get(), path.c_str(), 90);
            return path;
        }(),
        "small", kSmallPictures);
    return f;
}

class QuietHost : public BatchHost {
public:
    void ShowMessage(const UserMessage&) override {}
    void StoreDestination(const std::string&) override {}
    void ReplaceReport(const std::string&) override {}
    void AppendReport(const std::string&) override {}
    void ShowProgress(int32_t) override {}
    void SetProgress(int32_t) override {}
    void HideProgress() override {}
    void PendingEvents() override {}
    bool StopRequested() override { return false; }
    void PutBackSample() override {}
    bool ShowDestinationAsked() override { return false; }
    bool OpenFolder(const std::string&) override { return true; }
};

BatchSettings settings(const BatchFiles& files, int32_t width, int32_t height, int32_t workers) {
    BatchSettings s;
    s.paths = files.paths;
    s.destinationText = files.out;
    s.formatPosition = kJpegGood;
    s.formatText = std::string(kOutputFormats[kJpegGood].text);
    s.genericName = "Batch";
    s.overwrite = true;
    s.workers = workers;
    const auto step = [](const char* name, int32_t id, std::array<int32_t, 3> params) {
        FunctionStep f;
        f.name = name;
        f.FunctionId = id;
        f.Params = params;
        return f;
    };
    s.steps = {step("Resize", 59, {width / 2, height / 2, 1}), // resampled
               step("Sharpen", 19, {50, 0, 0}), step("Brightness", 1, {20, 0, 0})};
    return s;
}

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Processor time in seconds: of this program, or of the decoder processes it has reaped.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void perPicture(benchmark::State& state, int pictures, long faults) {
    const double n = double(pictures) * double(state.iterations());
    state.counters["s/picture"] =
        benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["faults/picture"] = double(faults) / n;
}

void runBatch(benchmark::State& state, const BatchFiles& files, int32_t width, int32_t height) {
    const BatchSettings s = settings(files, width, height, int32_t(state.range(0)));
    WorkbenchState workbench;
    QuietHost host;
    BatchRun run(workbench, host);
    const long before = minorFaults();
    const double ownBefore = cpuSeconds(RUSAGE_SELF), decodersBefore = cpuSeconds(RUSAGE_CHILDREN);
    size_t peak = 0;
    for (auto _ : state) {
        run.Run(s, {});
        peak = std::max(peak, run.stats().peakInFlight);
    }
    const int pictures = int(files.paths.size());
    perPicture(state, pictures, minorFaults() - before);
    const double n = double(pictures) * double(state.iterations());
    state.counters["cpu s/picture"] = (cpuSeconds(RUSAGE_SELF) - ownBefore) / n;
    state.counters["decoder cpu s/picture"] = (cpuSeconds(RUSAGE_CHILDREN) - decodersBefore) / n;
    state.counters["in flight"] = double(peak);
}

void Batch_Photos(benchmark::State& state) {
    runBatch(state, photos(), bench::kPhotoWidth, bench::kPhotoHeight);
}
BENCHMARK(Batch_Photos)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void Batch_SmallPictures(benchmark::State& state) {
    runBatch(state, smallPictures(), kSmallWidth, kSmallHeight);
}
BENCHMARK(Batch_SmallPictures)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// libjpeg-turbo alone on one core: the photograph decoded to blue, green, red and a fourth
// byte, and a 2000 x 1500 picture of it encoded into memory.
void Batch_Floor(benchmark::State& state) {
    const std::string& path = bench::photoFiles().jpg;
    std::vector<uint8_t> file;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            file.insert(file.end(), buf, buf + n);
        std::fclose(f);
    }
    std::vector<uint8_t> pixels(size_t(bench::kPhotoWidth) * bench::kPhotoHeight * 4);
    const int32_t halfW = bench::kPhotoWidth / 2, halfH = bench::kPhotoHeight / 2;
    for (auto _ : state) {
        jpeg_decompress_struct d{};
        jpeg_error_mgr derr{};
        d.err = jpeg_std_error(&derr);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = pixels.data() + size_t(d.output_scanline) * d.output_width * 4;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);

        jpeg_compress_struct c{};
        jpeg_error_mgr cerr{};
        c.err = jpeg_std_error(&cerr);
        jpeg_create_compress(&c);
        unsigned char* out = nullptr;
        unsigned long outSize = 0;
        jpeg_mem_dest(&c, &out, &outSize);
        c.image_width = JDIMENSION(halfW);
        c.image_height = JDIMENSION(halfH);
        c.input_components = 4;
        c.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, kGoodQuality, TRUE);
        jpeg_start_compress(&c, TRUE);
        // Every second row of the decoded picture, read with a stride of two pixels' worth:
        // the encoder's input is the 2000 x 1500 picture's rows.
        std::vector<uint8_t> row(size_t(halfW) * 4);
        while (c.next_scanline < c.image_height) {
            const uint8_t* src =
                pixels.data() + size_t(c.next_scanline) * 2 * bench::kPhotoWidth * 4;
            for (int32_t x = 0; x < halfW; ++x)
                std::copy(src + x * 8, src + x * 8 + 4, row.begin() + x * 4);
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        benchmark::DoNotOptimize(outSize);
        std::free(out);
    }
    perPicture(state, 1, 0);
}
BENCHMARK(Batch_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files decoded through the decoder program, and a picture of the output's size
// encoded through the saver, one after the other on one core: our roads without the steps.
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
    const std::string out = photos().out + "/alone.jpg";
    const long before = minorFaults();
    for (auto _ : state)
        for (const std::string& path : photos().paths) {
            loader.start(path, "jpg");
            loader.collect(decoded);
            SaveImageFile(half, "jpg", out, true, kJpegGood);
        }
    perPicture(state, kPhotos, minorFaults() - before);
}
BENCHMARK(Batch_DecodeEncodeOnly)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

} // namespace
