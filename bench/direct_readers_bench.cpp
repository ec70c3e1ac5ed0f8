// The 12-megapixel JPEG, BMP, Targa, TIFF and PNG loads, each by its direct reader (after the
// format's header check, as the pipeline runs it) beside today's FreeImage road, in the same run:
// into storage kept from one load to the next, and in a freshly forked process that decodes into
// a fresh mapping and ends, as a file's own decoder process will. Page faults and, for the
// forked rows, the child's CPU time are counters beside the wall time.
#include "engine/image_io/readers/rows_read.h"
#include "engine/image_io/readers/image_decode.h"
#include "engine/image_io/decode_path.h"
#include "engine/image_io/readers/tiff_read.h"
#include "image_file_fixtures.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {

using tl::bench::photoFiles;

struct Kind {
    const char* extension;
};

const std::string& pathOf(const Kind& k) {
    static const std::string tga = [] {
        const std::string p = photoFiles().dir + "/in.tga";
        FreeImage_Save(FIF_TARGA, photoFiles().dib24.get(), p.c_str(), TARGA_DEFAULT);
        return p;
    }();
    const std::string_view e = k.extension;
    return e == "jpg"   ? photoFiles().jpg
           : e == "bmp" ? photoFiles().bmp
           : e == "tif" ? photoFiles().tif
           : e == "png" ? photoFiles().png
                        : tga;
}

const Kind kJpeg{"jpg"};
const Kind kBmp{"bmp"};
const Kind kTarga{"tga"};
const Kind kTiff{"tif"};
const Kind kPng{"png"};

// The pipeline with the rows readers (as it runs), and the road without them.
bool decodeWith(const Kind& k, const tl::PixelTarget& target, bool rows) {
    tl::UseRowsReadersForTests(rows);
    const bool ok = tl::DecodeImagePath(pathOf(k), k.extension, target).ok;
    tl::UseRowsReadersForTests(true);
    return ok;
}

bool direct(const Kind& k, const tl::PixelTarget& target) {
    return decodeWith(k, target, true);
}

bool road(const Kind& k, const tl::PixelTarget& target) {
    return decodeWith(k, target, false);
}

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Into storage kept from one load to the next.
void Kept(benchmark::State& state, const Kind& k, bool directRoad) {
    std::vector<uint8_t> storage;
    const tl::PixelTarget target = [&](int32_t w, int32_t h) {
        storage.resize(size_t(w) * size_t(h) * 4);
        return storage.data();
    };
    pathOf(k);
    target(tl::bench::kPhotoWidth, tl::bench::kPhotoHeight); // touched once, as a batch's storage
    std::fill(storage.begin(), storage.end(), uint8_t(0));
    long faults = 0;
    for (auto _ : state) {
        const long before = minorFaults();
        if (!(directRoad ? direct(k, target) : road(k, target))) state.SkipWithError("not read");
        faults += minorFaults() - before;
    }
    state.counters["faults"] =
        benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

// In a process forked for the load, into a fresh mapping, as a file's decoder process.
void Forked(benchmark::State& state, const Kind& k, bool directRoad) {
    pathOf(k);
    double childCpu = 0, childFaults = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const tl::PixelTarget target = [](int32_t w, int32_t h) -> uint8_t* {
                void* p = mmap(nullptr, size_t(w) * size_t(h) * 4, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
            };
            _exit((directRoad ? direct(k, target) : road(k, target)) ? 0 : 1);
        }
        int status = 0;
        rusage u{};
        if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            state.SkipWithError("the child failed");
        childCpu += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
                    double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
        childFaults += double(u.ru_minflt);
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter(childCpu, benchmark::Counter::kAvgIterations);
    state.counters["faults"] = benchmark::Counter(childFaults, benchmark::Counter::kAvgIterations);
}

#define DIRECT_ROWS(name, kind)                                                                    \
    BENCHMARK_CAPTURE(Kept, name##_road, kind, false)->Unit(benchmark::kMillisecond);              \
    BENCHMARK_CAPTURE(Kept, name##_direct, kind, true)->Unit(benchmark::kMillisecond);             \
    BENCHMARK_CAPTURE(Forked, name##_road, kind, false)                                            \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();                                                                           \
    BENCHMARK_CAPTURE(Forked, name##_direct, kind, true)                                           \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime()

DIRECT_ROWS(jpeg, kJpeg);
DIRECT_ROWS(bmp, kBmp);
DIRECT_ROWS(targa, kTarga);
DIRECT_ROWS(tiff, kTiff);
DIRECT_ROWS(png, kPng);

} // namespace
