// Geometry: buffer operations, coordinate warps, rotation, flip and glass on 2048 x 1536.
#include "bench_util.h"

#include <cstring>
#include <functional>

namespace {

using tl::PixelArray;
using tl::bench::BenchFilter;
using tl::bench::kHeight;
using tl::bench::kWidth;
using tl::bench::RegionShape;

// An image function that returns a new array, timed per call.
void runFilter(benchmark::State& state, const std::function<PixelArray(tl::cBitFilter&)>& fn,
               RegionShape shape = RegionShape::Full) {
    // The filter is built once, before the timed loop, so only the calls to fn are measured.
    BenchFilter b(shape);
    // Each returned array is handed to DoNotOptimize so the call cannot be dropped; it is
    // destroyed at the end of the iteration, so releasing it counts in the time too.
    for (auto _ : state) benchmark::DoNotOptimize(fn(b.filter));
    tl::bench::setPixelRate(state);
}

// A buffer operation that replaces Bits from a kept source; rates count output pixels.
void runBuffer(benchmark::State& state,
               const std::function<void(tl::cBitFilter&, const PixelArray&)>& fn) {
    BenchFilter b;
    // Read once before the loop; every iteration passes this same src, so each call repeats
    // identical work even though fn replaces the filter's Bits.
    const PixelArray src = b.filter.Bits();
    for (auto _ : state) {
        fn(b.filter, src);
        // fn returns nothing, so the written buffer's address is what keeps the compiler from
        // discarding the work.
        benchmark::DoNotOptimize(b.filter.bitsRef().data());
    }
    tl::bench::setPixelRate(state);
}

// The trailing arguments become the body of BM_name, so the `state` they use is this function's
// parameter; each benchmark is registered with results in milliseconds.
#define GEOMETRY_BENCH(name, ...)                                                                  \
    void BM_##name(benchmark::State& state) {                                                      \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

GEOMETRY_BENCH(BitsBlack,
               runBuffer(state, [](tl::cBitFilter& f, const PixelArray&) { f.BitsBlack(); }));
GEOMETRY_BENCH(BitsCrop, runBuffer(state, [](tl::cBitFilter& f, const PixelArray& s) {
                   // A crop from the origin at full size covers the whole source.
                   f.BitsCrop(s, 0, 0, kWidth, kHeight);
               }));
GEOMETRY_BENCH(BitsCropMasked, runBuffer(state, [](tl::cBitFilter& f, const PixelArray& s) {
                   f.BitsCropMasked(s, 0, 0, kWidth, kHeight);
               }));
GEOMETRY_BENCH(BitsResample, runBuffer(state, [](tl::cBitFilter& f, const PixelArray& s) {
                   // Same size in as out, to set beside the half-size row below.
                   f.BitsResample(s, kWidth, kHeight);
               }));
// The batch's usual step: half the size each way (the rate counts the source's pixels).
GEOMETRY_BENCH(BitsResampleHalf, runBuffer(state, [](tl::cBitFilter& f, const PixelArray& s) {
                   f.BitsResample(s, kWidth / 2, kHeight / 2);
               }));
GEOMETRY_BENCH(BitsResize, runBuffer(state, [](tl::cBitFilter& f, const PixelArray& s) {
                   f.BitsResize(s, kWidth, kHeight);
               }));
GEOMETRY_BENCH(BitsRotate90,
               runBuffer(state, [](tl::cBitFilter& f, const PixelArray& s) { f.BitsRotate90(s); }));

// Times taking pixels out of a Picture rather than a PixelArray.
void BM_BitsTakeFromPicture(benchmark::State& state) {
    tl::Bitmap32 bmp(kWidth, kHeight);
    const PixelArray src = tl::bench::benchPicture();
    // Copied a row at a time through each side's row accessor, kWidth * 4 bytes per row at four
    // bytes a pixel.
    for (int32_t y = 0; y < kHeight; ++y)
        std::memcpy(bmp.row(y), src.pixel(0, y), size_t(kWidth) * 4);
    // bmp is moved into the Picture and not touched again.
    const tl::Picture pic = tl::Picture::fromBitmap(std::move(bmp));
    // A plain cBitFilter with no BenchFilter setup, so no region shape applies here.
    tl::cBitFilter f;
    for (auto _ : state) {
        f.BitsTakeFromPicture(pic, kWidth, kHeight);
        // As in runBuffer, the filled buffer's address keeps the call from being optimised away.
        benchmark::DoNotOptimize(f.bitsRef().data());
    }
    tl::bench::setPixelRate(state);
}
BENCHMARK(BM_BitsTakeFromPicture)->Unit(benchmark::kMillisecond);

GEOMETRY_BENCH(BEND, runFilter(state, [](tl::cBitFilter& f) { return f.BEND(40); }));
GEOMETRY_BENCH(DIFFUSE, runFilter(state, [](tl::cBitFilter& f) { return f.DIFFUSE(6, 6); }));
GEOMETRY_BENCH(FOLD, runFilter(state, [](tl::cBitFilter& f) { return f.FOLD(40, -30); }));
GEOMETRY_BENCH(LENS, runFilter(state, [](tl::cBitFilter& f) {
                   const float d = 0.5f;
                   return f.LENS(0.5f, 0.5f, d, 50);
               }));
GEOMETRY_BENCH(STRETCH, runFilter(state, [](tl::cBitFilter& f) { return f.STRETCH(30, -20); }));
GEOMETRY_BENCH(TWIRL, runFilter(state, [](tl::cBitFilter& f) { return f.TWIRL(40, 30); }));
GEOMETRY_BENCH(WAVES, runFilter(state, [](tl::cBitFilter& f) { return f.WAVES(25, 25, 0); }));
// The WAVES call above over a Ring region; the gap between the two rows is what a non-rectangular
// region costs.
GEOMETRY_BENCH(WAVES_Ring,
               runFilter(
                   state, [](tl::cBitFilter& f) { return f.WAVES(25, 25, 0); }, RegionShape::Ring));
GEOMETRY_BENCH(ROTATE, runFilter(state, [](tl::cBitFilter& f) { return f.ROTATE(30); }));
// Same pairing for ROTATE: one rectangle, one Ring.
GEOMETRY_BENCH(ROTATE_Ring,
               runFilter(
                   state, [](tl::cBitFilter& f) { return f.ROTATE(30); }, RegionShape::Ring));
GEOMETRY_BENCH(RotateSmooth,
               runFilter(state, [](tl::cBitFilter& f) { return f.RotateSmooth(30); }));
// Flip takes the whole picture: no region. Compare with BM_BitsCopy in the same run.
GEOMETRY_BENCH(Flip,
               runFilter(
                   state, [](tl::cBitFilter& f) { return f.Flip(true, true); }, RegionShape::None));
// One axis at a time, to set beside the both-axes Flip above.
GEOMETRY_BENCH(FlipTopBottom, runFilter(
                                  state, [](tl::cBitFilter& f) { return f.Flip(false, true); },
                                  RegionShape::None));
GEOMETRY_BENCH(FlipLeftRight, runFilter(
                                  state, [](tl::cBitFilter& f) { return f.Flip(true, false); },
                                  RegionShape::None));
// The three GLASS rows differ in the style string and its second argument, so each style is timed
// on its own.
GEOMETRY_BENCH(GLASS_Slanting,
               runFilter(state, [](tl::cBitFilter& f) { return f.GLASS("slanting", 0); }));
GEOMETRY_BENCH(GLASS_Squary,
               runFilter(state, [](tl::cBitFilter& f) { return f.GLASS("squary", 2); }));
GEOMETRY_BENCH(GLASS_Curtain,
               runFilter(state, [](tl::cBitFilter& f) { return f.GLASS("curtain", 2); }));

} // namespace
