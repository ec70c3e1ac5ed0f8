#pragma once
// The body shared by the image-loader harnesses: the first byte of an input picks the
// extension from the harness's list, the rest is the file. TL_LOADER_IN_PROCESS=1 decodes in
// this process, which shows crashes of the libraries themselves instead of clean failures.
#include "engine/image_io/image_loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>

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
    const char* inProcess = std::getenv("TL_LOADER_IN_PROCESS");
    SetLoaderIsolation(!(inProcess && inProcess[0] == '1'));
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
