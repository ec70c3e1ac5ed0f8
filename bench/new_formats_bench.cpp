// Today's formats at batch speed: LoadImageFile of the 4000 x 3000 photograph written as WebP,
// HEIC, AVIF, JPEG 2000 and JPEG XR by their own tools, through the decoder program beside the same
// load in this process (the cost of the file's process, its sandbox and the hand-back), and for
// WebP beside libwebp's own decode into memory of its own (the floor: the library alone). Compare
// rows of one run only.
#include "engine/image_io/image_loader.h"
#include "image_file_fixtures.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <webp/decode.h>

namespace {

using tl::bench::photoFiles;

struct Written {
    const char* extension;
    const char* command; // IN: the photograph (PNG, or BMP for JxrEncApp), OUT: the file
};

constexpr Written kWritten[] = {
    {"webp", "cwebp -quiet -q 80 IN -o OUT"}, {"heic", "heif-enc -q 80 IN -o OUT"},
    {"avif", "avifenc -s 10 IN OUT"},         {"jp2", "opj_compress -r 20 -i IN -o OUT"},
    {"jxr", "JxrEncApp -q 0.8 -i IN -o OUT"},
};

// The photograph as a file of the kind, written once a run; empty where its tool failed.
const std::string& fileOf(const Written& w) {
    static std::vector<std::string> made(std::size(kWritten));
    std::string& path = made[size_t(&w - kWritten)];
    if (!path.empty()) return path;
    std::string command = w.command;
    const std::string in = std::string(w.extension) == "jxr" ? photoFiles().bmp : photoFiles().png;
    const std::string out = photoFiles().dir + "/photo." + w.extension;
    command.replace(command.find("IN"), 2, in);
    command.replace(command.find("OUT"), 3, out);
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) path = out;
    return path;
}

double childCpuMs() {
    rusage used{};
    getrusage(RUSAGE_CHILDREN, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
           double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
}

struct Road {
    explicit Road(bool isolated) { tl::SetLoaderIsolation(isolated); }
    ~Road() { tl::SetLoaderIsolation(true); }
};

void Load(benchmark::State& state, int kind, bool isolated) {
    const Written& w = kWritten[kind];
    const std::string& path = fileOf(w);
    const Road road(isolated);
    if (path.empty() || tl::LoadImageFile(path, w.extension).empty())
        return state.SkipWithError("not written or not loaded");
    const double before = childCpuMs();
    for (auto _ : state) benchmark::DoNotOptimize(tl::LoadImageFile(path, w.extension));
    state.counters["decoder_cpu_ms"] = (childCpuMs() - before) / double(state.iterations());
}

void WebpLibraryAlone(benchmark::State& state) {
    const std::string& path = fileOf(kWritten[0]);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> pixels(size_t(tl::bench::kPhotoWidth) * tl::bench::kPhotoHeight * 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(WebPDecodeBGRAInto(bytes.data(), bytes.size(), pixels.data(),
                                                    pixels.size(), tl::bench::kPhotoWidth * 4));
}

BENCHMARK_CAPTURE(Load, webp_isolated, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, webp_in_process, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK(WebpLibraryAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, heic_isolated, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, heic_in_process, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, avif_isolated, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, avif_in_process, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, jp2_isolated, 3, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, jp2_in_process, 3, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, jxr_isolated, 4, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, jxr_in_process, 4, false)->Unit(benchmark::kMillisecond);

} // namespace
