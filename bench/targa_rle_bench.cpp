// Run-length Targa files of the 4000 x 3000 photograph-like picture, at 24 bits and as 8-bit
// grey, loaded through the decoder program and in this process: the road a batch takes for them.
// Compare a run of this code with one of the code before it, side by side.
#include "engine/image_io/image_loader.h"
#include "image_file_fixtures.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

struct TargaFiles {
    std::string colour, grey;
    TargaFiles() {
        tl::bench::PhotoFiles& photo = tl::bench::photoFiles();
        colour = photo.dir + "/rle24.tga";
        grey = photo.dir + "/rle8.tga";
        FreeImage_Save(FIF_TARGA, photo.dib24.get(), colour.c_str(), TARGA_SAVE_RLE);
        const tl::FiBitmap g(FreeImage_ConvertToGreyscale(photo.dib24.get()));
        FreeImage_Save(FIF_TARGA, g.get(), grey.c_str(), TARGA_SAVE_RLE);
    }
};

const TargaFiles& targaFiles() {
    static const TargaFiles f;
    return f;
}

void LoadRunLengthTarga(benchmark::State& state, bool grey, bool isolated) {
    const std::string& path = grey ? targaFiles().grey : targaFiles().colour;
    tl::SetLoaderIsolation(isolated);
    if (tl::LoadImageFile(path, "tga").empty()) state.SkipWithError("not loaded");
    for (auto _ : state) benchmark::DoNotOptimize(tl::LoadImageFile(path, "tga"));
    tl::SetLoaderIsolation(true);
}

BENCHMARK_CAPTURE(LoadRunLengthTarga, colour_isolated, false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadRunLengthTarga, colour_in_process, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadRunLengthTarga, grey_isolated, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadRunLengthTarga, grey_in_process, true, false)
    ->Unit(benchmark::kMillisecond);

} // namespace
