// Loading and saving a 12-megapixel JPEG and PNG through the loader and saver, beside the plain
// library calls they wrap, so the bridge's own cost shows.
#include "engine/image_io/devil_image.h"
#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/image_loader.h"
#include "engine/image_io/image_saver.h"

#include <IL/il.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kW = 4000, kH = 3000;

// Smooth gradients with some noise: compresses like a photograph, not like a flat fill.
tl::Bitmap32 photoLike() {
    tl::Bitmap32 b(kW, kH);
    uint32_t s = 12345;
    for (int32_t y = 0; y < kH; ++y) {
        uint8_t* p = b.row(y);
        for (int32_t x = 0; x < kW; ++x, p += 4) {
            s = s * 1664525u + 1013904223u;
            p[0] = uint8_t((x / 16 + (s >> 29)) & 255);
            p[1] = uint8_t((y / 12 + (s >> 28)) & 255);
            p[2] = uint8_t(((x + y) / 28 + (s >> 30)) & 255);
            p[3] = 0;
        }
    }
    return b;
}

struct Files {
    std::string dir, jpg, png;
    tl::PictureBox box;
    tl::FiBitmap dib24;
    Files() {
        char pattern[] = "/tmp/tl-bench-XXXXXX";
        dir = mkdtemp(pattern) ? std::string(pattern) : std::string("/tmp");
        jpg = dir + "/in.jpg";
        png = dir + "/in.png";
        tl::InitFreeImage();
        const tl::Bitmap32 pic = photoLike();
        tl::FiBitmap dib;
        tl::FreeImage_DIB_From_BMP(pic, dib);
        dib24.reset(FreeImage_ConvertTo24Bits(dib.get()));
        FreeImage_Save(FIF_JPEG, dib24.get(), jpg.c_str(), JPEG_QUALITYNORMAL);
        FreeImage_Save(FIF_PNG, dib24.get(), png.c_str(), 0);
        box.image = pic;
        box.picture = tl::Picture::fromBitmap(pic);
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Files& files() {
    static Files f;
    return f;
}

void LoadJpeg_Loader(benchmark::State& state) {
    const std::string path = files().jpg; // made before the timing starts
    tl::SetLoaderIsolation(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(tl::LoadImageFile(path, "jpg"));
    tl::SetLoaderIsolation(true);
}
BENCHMARK(LoadJpeg_Loader)->Arg(1)->Arg(0)->ArgName("isolated")->Unit(benchmark::kMillisecond);

void LoadPng_Loader(benchmark::State& state) {
    const std::string path = files().png;
    tl::SetLoaderIsolation(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(tl::LoadImageFile(path, "png"));
    tl::SetLoaderIsolation(true);
}
BENCHMARK(LoadPng_Loader)->Arg(1)->Arg(0)->ArgName("isolated")->Unit(benchmark::kMillisecond);

void Load_PlainFreeImage(benchmark::State& state, FREE_IMAGE_FORMAT fif, int flags, bool jpeg) {
    const std::string path = jpeg ? files().jpg : files().png;
    for (auto _ : state) tl::FiBitmap dib(FreeImage_Load(fif, path.c_str(), flags));
}
BENCHMARK_CAPTURE(Load_PlainFreeImage, jpeg, FIF_JPEG, JPEG_ACCURATE, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load_PlainFreeImage, png, FIF_PNG, 0, false)->Unit(benchmark::kMillisecond);

void SaveJpeg_Saver(benchmark::State& state) {
    const std::string out = files().dir + "/out.jpg";
    const tl::PictureBox& box = files().box;
    for (auto _ : state) tl::SaveImageFile(box, "jpg", out, true, 5);
}
BENCHMARK(SaveJpeg_Saver)->Unit(benchmark::kMillisecond);

void SaveJpeg_PlainFreeImage(benchmark::State& state) {
    const std::string out = files().dir + "/plain.jpg";
    for (auto _ : state)
        FreeImage_Save(FIF_JPEG, files().dib24.get(), out.c_str(), JPEG_QUALITYNORMAL);
}
BENCHMARK(SaveJpeg_PlainFreeImage)->Unit(benchmark::kMillisecond);

void SavePng_Saver(benchmark::State& state) {
    const std::string out = files().dir + "/out.png";
    const tl::PictureBox& box = files().box;
    for (auto _ : state) tl::SaveImageFile(box, "png", out, true, 9);
}
BENCHMARK(SavePng_Saver)->Unit(benchmark::kMillisecond)->Iterations(3);

void SavePng_PlainDevil(benchmark::State& state) {
    // DevIL holding the picture already; only the write is timed.
    tl::InitDevil();
    const tl::DevilImage image;
    std::vector<uint8_t> bgr(size_t(kW) * kH * 3, 0);
    ilTexImage(kW, kH, 1, 3, IL_BGR, IL_UNSIGNED_BYTE, bgr.data());
    ilSetPixels(0, 0, 0, kW, kH, 1, IL_BGRA, IL_UNSIGNED_BYTE,
                const_cast<uint8_t*>(files().box.picture.bitmap.pixels.data()));
    ilEnable(IL_FILE_OVERWRITE);
    const std::string out = files().dir + "/plain.png";
    for (auto _ : state) ilSaveImage(out.c_str());
    ilDisable(IL_FILE_OVERWRITE);
}
BENCHMARK(SavePng_PlainDevil)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
