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

// As a batch loads: one loader, the picture collected into storage kept from one load to the
// next, so that the figure is the decoding and not the first touch of fresh memory.
void LoadRunLengthTarga(benchmark::State& state, bool grey, bool isolated) {
    const std::string& path = grey ? targaFiles().grey : targaFiles().colour;
    tl::AsyncImageLoader loader(isolated);
    tl::Bitmap32 picture;
    loader.start(path, "tga");
    if (!loader.collect(picture).ok) state.SkipWithError("not loaded");
    for (auto _ : state) {
        loader.start(path, "tga");
        benchmark::DoNotOptimize(loader.collect(picture).ok);
    }
}

BENCHMARK_CAPTURE(LoadRunLengthTarga, colour_isolated, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadRunLengthTarga, colour_in_process, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadRunLengthTarga, grey_isolated, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadRunLengthTarga, grey_in_process, true, false)->Unit(benchmark::kMillisecond);

} // namespace
