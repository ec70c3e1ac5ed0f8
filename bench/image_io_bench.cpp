// Saving a 12-megapixel picture through the saver beside the plain library calls it wraps, and
// the plain library loads that the loader's figures (loader_chain_bench.cpp) compare with, so
// the bridge's own cost shows.
#include "engine/image_io/devil_image.h"
#include "engine/image_io/image_saver.h"
#include "image_file_fixtures.h"

#include <IL/il.h>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using tl::bench::kPhotoHeight;
using tl::bench::kPhotoWidth;
using tl::bench::photoFiles;

// Built on the first call and kept until exit; its image and picture both come from the same
// fixture picture.
const tl::PictureBox& box() {
    static const tl::PictureBox b = [] {
        tl::PictureBox pb;
        pb.image = photoFiles().picture;
        pb.picture = tl::Picture::fromBitmap(photoFiles().picture);
        return pb;
    }();
    return b;
}

void Load_PlainFreeImage(benchmark::State& state, FREE_IMAGE_FORMAT fif, int flags, bool jpeg) {
    const std::string path = jpeg ? photoFiles().jpg : photoFiles().png;
    // The FiBitmap leaves scope at the end of each iteration, so every timed load also includes
    // freeing the decoded picture.
    for (auto _ : state) tl::FiBitmap dib(FreeImage_Load(fif, path.c_str(), flags));
}
// JPEG_ACCURATE makes FreeImage decode at its accurate setting, which the loader's JPEG row is
// compared against.
BENCHMARK_CAPTURE(Load_PlainFreeImage, jpeg, FIF_JPEG, JPEG_ACCURATE, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load_PlainFreeImage, png, FIF_PNG, 0, false)->Unit(benchmark::kMillisecond);

void SaveJpeg_Saver(benchmark::State& state) {
    const std::string out = photoFiles().dir + "/out.jpg";
    // Each iteration overwrites the same output file in the run's folder.
    for (auto _ : state) tl::SaveImageFile(box(), "jpg", out, true, 5);
}
BENCHMARK(SaveJpeg_Saver)->Unit(benchmark::kMillisecond);

void SaveJpeg_PlainFreeImage(benchmark::State& state) {
    const std::string out = photoFiles().dir + "/plain.jpg";
    // dib24 already holds the 24-bit picture, so only the JPEG encode and write are timed, with no
    // conversion.
    for (auto _ : state)
        FreeImage_Save(FIF_JPEG, photoFiles().dib24.get(), out.c_str(), JPEG_QUALITYNORMAL);
}
BENCHMARK(SaveJpeg_PlainFreeImage)->Unit(benchmark::kMillisecond);

void SavePng_Saver(benchmark::State& state) {
    const std::string out = photoFiles().dir + "/out.png";
    for (auto _ : state) tl::SaveImageFile(box(), "png", out, true, 9);
}
// A fixed three iterations, because each PNG save of 12 megapixels is slow.
BENCHMARK(SavePng_Saver)->Unit(benchmark::kMillisecond)->Iterations(3);

void SavePng_PlainDevil(benchmark::State& state) {
    // DevIL holding the picture already; only the write is timed.
    tl::InitDevil();
    const tl::DevilImage image;
    // ilTexImage first sizes the bound image as three-byte BGR from a zeroed buffer; ilSetPixels
    // then writes the four-byte BGRA picture into it.
    std::vector<uint8_t> bgr(size_t(kPhotoWidth) * kPhotoHeight * 3, 0);
    ilTexImage(kPhotoWidth, kPhotoHeight, 1, 3, IL_BGR, IL_UNSIGNED_BYTE, bgr.data());
    // ilSetPixels takes a non-const pointer, hence the const_cast.
    ilSetPixels(0, 0, 0, kPhotoWidth, kPhotoHeight, 1, IL_BGRA, IL_UNSIGNED_BYTE,
                const_cast<uint8_t*>(photoFiles().picture.pixels.data()));
    // Without this flag, ilSaveImage will not replace an existing file, so every iteration after
    // the first would fail without writing.
    ilEnable(IL_FILE_OVERWRITE);
    const std::string out = photoFiles().dir + "/plain.png";
    for (auto _ : state) ilSaveImage(out.c_str());
    // Turned back off so the setting does not carry over to other DevIL use in this process.
    ilDisable(IL_FILE_OVERWRITE);
}
BENCHMARK(SavePng_PlainDevil)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
