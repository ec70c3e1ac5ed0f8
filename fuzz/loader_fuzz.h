#pragma once
// The body shared by the image-loader harnesses: the first byte of an input picks the
// extension from the harness's list, the rest is the file.
//
// The harnesses decode in this process, where libFuzzer sees the libraries' coverage and a
// crash of a library shows as one. TL_LOADER_ISOLATED=1 sends every input through the decoder
// program instead, as the program does: then nothing the libraries do may reach the harness.
// Include this header once per harness.
#include "engine/image_io/image_loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>

// The decoder program's address-space limit, as AddressSanitizer can give it in this process:
// one allocation beyond 1100 MiB (above the largest picture a load gives) fails instead of
// being made, so a decompression bomb is a failed load here too, not an out-of-memory report.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1100";
}

// DevIL 1.7.8 leaks the palettes of a Quake II texture's smaller mip levels however the image is
// deleted, and jxrlib its decoder's tables when a picture's data fails to decode (its copy
// returns before it ends the decoder); those library leaks are not findings (in the decoder
// program the file's process ends with them).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libIL.so\nleak:libjpegxr.so\n";
}

namespace tl::fuzz {

inline const std::string& folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/tl-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? std::string(made) + "/" : std::string("/tmp/");
    }();
    return dir;
}

inline void initLoaderFuzz() {
    const char* isolated = std::getenv("TL_LOADER_ISOLATED");
    SetLoaderIsolation(isolated && isolated[0] == '1');
    SetLoaderTimeout(5000); // a hanging decoder is stopped well before libFuzzer's limit
}

inline void loadFuzzInput(const uint8_t* data, size_t size, std::span<const char* const> exts) {
    if (size < 1 || exts.empty()) return;
    const std::string ext = exts[data[0] % exts.size()];
    const std::string path = folder() + "in." + ext;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    LoadImageFile(path, ext);
}

} // namespace tl::fuzz
