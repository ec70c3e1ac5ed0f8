// The loader at batch speed: LoadImageFile of a 4000 x 3000 JPEG (quality 90), PNG, BMP and TIFF
// through the decoder program beside the same load in this process, a decoder's first load
// (the program started, its libraries linked) beside a later one, the image chain a batch runs
// right after each kind of load (a picture that arrives through another process must not make the
// work that follows slower), and a batch's pipeline with and without the next load overlapping the
// chain; and run-length BMP files beside the same picture as a plain 8-bit BMP. Compare rows of
// one run only.
#include "engine/bit_filter.h"
#include "engine/image_io/image_loader.h"
#include "image_file_fixtures.h"
#include "platform/core/gdi_region.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using tl::bench::photoFiles;

enum class Kind { Jpeg, Png, Bmp, Tiff, Small };

const std::string& pathOf(Kind k) {
    switch (k) {
    case Kind::Jpeg:
        return photoFiles().jpg;
    case Kind::Png:
        return photoFiles().png;
    case Kind::Bmp:
        return photoFiles().bmp;
    case Kind::Small:
        return photoFiles().small;
    case Kind::Tiff:
        break;
    }
    return photoFiles().tif;
}
const char* extensionOf(Kind k) {
    constexpr const char* names[] = {"jpg", "png", "bmp", "tif", "png"};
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

// What the decoder's processes (each file's, once reaped) have used so far: CPU seconds and
// minor page faults. The CPU column shows this process alone; on a shared machine the sum of
// both is steadier than the time.
struct ChildCost {
    double cpuSeconds = 0;
    double faults = 0;
};

ChildCost childCost() {
    rusage used{};
    getrusage(RUSAGE_CHILDREN, &used);
    return {double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6,
            double(used.ru_minflt)};
}

// The decoder's cost a load since `before`, as counters.
void countDecoder(benchmark::State& state, const ChildCost& before) {
    const ChildCost now = childCost();
    const double loads = double(state.iterations());
    state.counters["decoder_cpu_ms"] = (now.cpuSeconds - before.cpuSeconds) * 1000 / loads;
    state.counters["decoder_faults"] = (now.faults - before.faults) / loads;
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
    const ChildCost before = childCost();
    for (auto _ : state) benchmark::DoNotOptimize(tl::LoadImageFile(path, extensionOf(kind)));
    countDecoder(state, before);
}
BENCHMARK_CAPTURE(Load, jpeg_isolated, Kind::Jpeg, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, jpeg_in_process, Kind::Jpeg, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, png_isolated, Kind::Png, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, png_in_process, Kind::Png, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, bmp_isolated, Kind::Bmp, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, bmp_in_process, Kind::Bmp, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, tiff_isolated, Kind::Tiff, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, tiff_in_process, Kind::Tiff, false)->Unit(benchmark::kMillisecond);
// A small picture, where the decode is short: the difference between these two rows is what a
// file's own process (its fork, its sandbox, the answer's round trip) adds to every file of a batch.
BENCHMARK_CAPTURE(Load, small_isolated, Kind::Small, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Load, small_in_process, Kind::Small, false)->Unit(benchmark::kMicrosecond);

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

// Run-length BMP beside the same picture as a plain 8-bit BMP, through the decoder as a batch
// loads them: a 4000 x 3000 picture of 16 palette colours, in stretches of one colour and of
// noise, coded as common tools write it (runs of three or more, the rest as they are, an end of
// line after every row, then the end of the picture), RLE8 under a version 3, an OS/2 2.x and a
// version 5 header, and RLE4 under a version 3 one.
class RunLengthFiles {
public:
    enum Kind { Plain8, Rle8V3, Rle8Os2, Rle8V5, Rle4V3, kKinds };
    RunLengthFiles() {
        char pattern[] = "/tmp/tl-bench-rle-XXXXXX";
        dir_ = mkdtemp(pattern) ? std::string(pattern) : std::string("/tmp");
        const std::vector<uint8_t> indices = picture();
        write(Plain8, file(40, 8, 0, plainRows(indices)));
        const std::vector<uint8_t> rle8 = runs(indices, false), rle4 = runs(indices, true);
        write(Rle8V3, file(40, 8, 1, rle8));
        write(Rle8Os2, file(64, 8, 1, rle8));
        write(Rle8V5, file(124, 8, 1, rle8));
        write(Rle4V3, file(40, 4, 2, rle4));
    }
    ~RunLengthFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    RunLengthFiles(const RunLengthFiles&) = delete;
    RunLengthFiles& operator=(const RunLengthFiles&) = delete;
    const std::string& path(Kind k) const { return paths_[k]; }

private:
    static constexpr int32_t kW = tl::bench::kPhotoWidth, kH = tl::bench::kPhotoHeight;

    // Rows top first: stretches of one colour (from 1 to 40 pixels) and of noise.
    static std::vector<uint8_t> picture() {
        std::vector<uint8_t> p(size_t(kW) * kH);
        uint32_t s = 12345;
        for (size_t i = 0; i < p.size();) {
            s = s * 1664525u + 1013904223u;
            const size_t n = std::min<size_t>(1 + (s >> 27) + (s >> 30) * 4, p.size() - i);
            const bool noise = (s >> 8) % 4 == 0;
            for (size_t k = 0; k < n; ++k, ++i) {
                s = noise ? s * 1664525u + 1013904223u : s;
                p[i] = uint8_t((noise ? s >> 20 : s >> 12) & 15);
            }
        }
        return p;
    }
    static std::vector<uint8_t> plainRows(const std::vector<uint8_t>& p) {
        std::vector<uint8_t> rows;
        for (int32_t y = kH - 1; y >= 0; --y)
            rows.insert(rows.end(), p.begin() + ptrdiff_t(y) * kW,
                        p.begin() + ptrdiff_t(y + 1) * kW); // 4000 is a whole number of words
        return rows;
    }
    static std::vector<uint8_t> runs(const std::vector<uint8_t>& p, bool rle4) {
        std::vector<uint8_t> out;
        for (int32_t y = kH - 1; y >= 0; --y) {
            const uint8_t* row = p.data() + size_t(y) * kW;
            int32_t x = 0;
            auto same = [&](int32_t at) {
                int32_t n = 1;
                while (at + n < kW && n < 255 && row[at + n] == row[at]) ++n;
                return n;
            };
            while (x < kW) {
                int32_t n = same(x);
                if (n >= 3 || kW - x < 3) {
                    out.insert(out.end(), {uint8_t(n), uint8_t(rle4 ? row[x] * 17 : row[x])});
                    x += n;
                    continue;
                }
                n = 0; // as they are, up to the next run of three
                while (x + n < kW && n < 254 && (n < 3 || same(x + n) < 3)) ++n;
                out.insert(out.end(), {0, uint8_t(n)});
                const size_t start = out.size();
                for (int32_t k = 0; k < n; ++k) {
                    if (!rle4)
                        out.push_back(row[x + k]);
                    else if (k % 2 == 0)
                        out.push_back(uint8_t(row[x + k] << 4));
                    else
                        out.back() |= row[x + k];
                }
                if ((out.size() - start) % 2) out.push_back(0);
                x += n;
            }
            out.insert(out.end(), {0, 0});
        }
        out.insert(out.end(), {0, 1});
        return out;
    }
    static void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    static std::vector<uint8_t> file(uint32_t header, uint16_t bpp, uint32_t compression,
                                     const std::vector<uint8_t>& data) {
        const uint32_t colours = 16, offset = 14 + header + 4 * colours;
        std::vector<uint8_t> b{'B', 'M'};
        put(b, offset + uint32_t(data.size()), 4);
        put(b, 0, 4);
        put(b, offset, 4);
        for (uint32_t v : {header, uint32_t(kW), uint32_t(kH)}) put(b, v, 4);
        put(b, 1, 2);
        put(b, bpp, 2);
        for (uint32_t v : {compression, uint32_t(data.size()), 2835u, 2835u, colours, 0u})
            put(b, v, 4);
        b.resize(14 + header, 0);
        for (uint32_t i = 0; i < colours; ++i) put(b, 0x0F0703u * (i + 1), 4);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
    void write(Kind k, const std::vector<uint8_t>& bytes) {
        paths_[k] = dir_ + "/" + std::to_string(int(k)) + ".bmp";
        std::ofstream(paths_[k], std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string dir_;
    std::string paths_[kKinds];
};

const RunLengthFiles& runLengthFiles() {
    static const RunLengthFiles f;
    return f;
}

// As a batch loads them: one loader, its decoder kept, the picture collected into storage kept.
void RunLengthBmp(benchmark::State& state, RunLengthFiles::Kind kind) {
    const std::string& path = runLengthFiles().path(kind);
    tl::AsyncImageLoader loader;
    tl::Bitmap32 picture;
    loader.start(path, "bmp");
    if (!loader.collect(picture).ok) state.SkipWithError("not loaded");
    const ChildCost before = childCost();
    for (auto _ : state) {
        loader.start(path, "bmp");
        benchmark::DoNotOptimize(loader.collect(picture).ok);
    }
    countDecoder(state, before);
}
BENCHMARK_CAPTURE(RunLengthBmp, plain8, RunLengthFiles::Plain8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLengthBmp, rle8_v3, RunLengthFiles::Rle8V3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLengthBmp, rle8_os2, RunLengthFiles::Rle8Os2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLengthBmp, rle8_v5, RunLengthFiles::Rle8V5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLengthBmp, rle4_v3, RunLengthFiles::Rle4V3)->Unit(benchmark::kMillisecond);

} // namespace
