// The loader at batch speed: LoadImageFile of a 4000 x 3000 JPEG (quality 90), PNG, BMP and TIFF
// through the decoder program beside the same load in this process, a decoder's first load
// (the program started, its libraries linked) beside a later one, the image chain a batch runs
// right after each kind of load (a picture that arrives through another process must not make the
// work that follows slower), and a batch's pipeline with and without the next load overlapping the
// chain. Compare rows of one run only.
#include "engine/bit_filter.h"
#include "engine/image_io/image_loader.h"
#include "image_file_fixtures.h"
#include "platform/core/gdi_region.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using tl::bench::photoFiles;

enum class Kind { Jpeg, Png, Bmp, Tiff };

const std::string& pathOf(Kind k) {
    switch (k) {
    case Kind::Jpeg:
        return photoFiles().jpg;
    case Kind::Png:
        return photoFiles().png;
    case Kind::Bmp:
        return photoFiles().bmp;
    case Kind::Tiff:
        break;
    }
    return photoFiles().tif;
}
const char* extensionOf(Kind k) {
    constexpr const char* names[] = {"jpg", "png", "bmp", "tif"};
    return names[int(k)];
}

// What a batch does with a loaded picture: into a bordered array for the engine, resized to
// half, sharpened, brightened.
void runChain(const tl::Bitmap32& picture) {
    const int32_t w = picture.width, h = picture.height;
    tl::PixelArray px(w, h);
    tl::copyRowsIntoBordered(picture.pixels.data(), w, h, px);
    tl::cBitFilter f;
    f.setBits(std::move(px));
    const tl::HRGN whole = tl::CreateRectRgn(0, 0, w, h);
    f.BitsRegion(whole);
    const tl::PixelArray source = f.Bits();
    f.BitsResize(source, w / 2, h / 2);
    const tl::HRGN half = tl::CreateRectRgn(0, 0, w / 2, h / 2);
    f.BitsRegion(half);
    f.setBits(f.SHARPEN(20));
    f.setBits(f.BRIGHTNESS(30));
    benchmark::DoNotOptimize(f.bitsRef().data());
    tl::DeleteObject(whole);
    tl::DeleteObject(half);
}

// CPU seconds our child processes (the decoder) have used so far. The CPU column shows this
// process alone; on a shared machine the sum of both is steadier than the time.
double childCpuSeconds() {
    double seconds = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream children(task.path() / "children");
        for (int pid; children >> pid;) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            std::istringstream fields(line.substr(line.rfind(')') + 2));
            std::string field;
            for (int i = 3; i <= 13; ++i) fields >> field; // up to minflt, majflt and friends
            long user = 0, system = 0;
            fields >> user >> system;
            seconds += double(user + system) / double(sysconf(_SC_CLK_TCK));
        }
    }
    return seconds;
}

// Restores the default road whatever a benchmark chose.
struct Road {
    explicit Road(bool isolated) { tl::SetLoaderIsolation(isolated); }
    ~Road() { tl::SetLoaderIsolation(true); }
};

void Load(benchmark::State& state, Kind kind, bool isolated) {
    const std::string& path = pathOf(kind);
    const Road road(isolated);
    if (tl::LoadImageFile(path, extensionOf(kind)).empty()) state.SkipWithError("not loaded");
    const double before = childCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(tl::LoadImageFile(path, extensionOf(kind)));
    state.counters["decoder_cpu_ms"] =
        (childCpuSeconds() - before) * 1000 / double(state.iterations());
}
BENCHMARK_CAPTURE(Load, jpeg_isolated, Kind::Jpeg, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, jpeg_in_process, Kind::Jpeg, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, png_isolated, Kind::Png, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, png_in_process, Kind::Png, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, bmp_isolated, Kind::Bmp, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, bmp_in_process, Kind::Bmp, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, tiff_isolated, Kind::Tiff, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, tiff_in_process, Kind::Tiff, false)->Unit(benchmark::kMillisecond);

// A small picture through a decoder started for it (the program spawned, its libraries linked
// and started), beside the same load from a decoder already running.
void FirstLoad(benchmark::State& state, bool fresh) {
    const std::string& path = photoFiles().small;
    tl::AsyncImageLoader kept;
    tl::Bitmap32 picture;
    kept.start(path, "png");
    if (!kept.collect(picture).ok) state.SkipWithError("not loaded");
    for (auto _ : state) {
        if (fresh) {
            tl::AsyncImageLoader loader;
            loader.start(path, "png");
            benchmark::DoNotOptimize(loader.collect(picture).ok);
        } else {
            kept.start(path, "png");
            benchmark::DoNotOptimize(kept.collect(picture).ok);
        }
    }
}
BENCHMARK_CAPTURE(FirstLoad, new_decoder, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstLoad, running_decoder, false)->Unit(benchmark::kMillisecond);

// Only the chain is timed; each run of it follows a fresh load.
void ChainAfterLoad(benchmark::State& state, Kind kind, bool isolated) {
    const std::string& path = pathOf(kind);
    const Road road(isolated);
    tl::Bitmap32 picture = tl::LoadImageFile(path, extensionOf(kind));
    runChain(picture); // the engine's buffers warm, as in a batch under way
    for (auto _ : state) {
        state.PauseTiming();
        picture = tl::LoadImageFile(path, extensionOf(kind));
        state.ResumeTiming();
        runChain(picture);
    }
}
BENCHMARK_CAPTURE(ChainAfterLoad, jpeg_isolated, Kind::Jpeg, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChainAfterLoad, jpeg_in_process, Kind::Jpeg, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChainAfterLoad, png_isolated, Kind::Png, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChainAfterLoad, png_in_process, Kind::Png, false)->Unit(benchmark::kMillisecond);

// One picture per iteration: load and chain one after the other, or the next load started
// before the chain (it overlaps only when the decoder has a core of its own).
void BatchPipeline(benchmark::State& state, Kind kind, bool overlapped) {
    const std::string& path = pathOf(kind);
    tl::AsyncImageLoader loader;
    tl::Bitmap32 picture;
    loader.start(path, extensionOf(kind));
    if (!loader.collect(picture).ok) state.SkipWithError("not loaded");
    for (auto _ : state) {
        loader.start(path, extensionOf(kind));
        if (overlapped) runChain(picture);
        loader.collect(picture);
        if (!overlapped) runChain(picture);
    }
}
BENCHMARK_CAPTURE(BatchPipeline, jpeg_serial, Kind::Jpeg, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BatchPipeline, jpeg_overlapped, Kind::Jpeg, true)->Unit(benchmark::kMillisecond);

} // namespace
