// Feeds the image loader malformed files on the DevIL road. The first byte picks the extension,
// the rest is the file. TL_LOADER_IN_PROCESS=1 decodes in this process, which shows crashes of
// the library itself instead of clean failures.
#include "engine/image_io/image_loader.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr std::array<const char*, 18> kExtensions{"psp", "pic", "pix", "pxr",  "raw", "dcx",
                                                  "dds", "lif", "wal", "mdl",  "oil", "lmp",
                                                  "sgi", "bw",  "rgb", "rgba", "act", "pal"};

std::string folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/tl-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? std::string(made) + "/" : std::string("/tmp/");
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* inProcess = std::getenv("TL_LOADER_IN_PROCESS");
    tl::SetLoaderIsolation(!(inProcess && inProcess[0] == '1'));
    tl::SetLoaderTimeout(5000); // a hanging decoder is stopped well before libFuzzer's limit
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string ext = kExtensions[data[0] % kExtensions.size()];
    const std::string path = folder() + "in." + ext;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    tl::LoadImageFile(path, ext);
    return 0;
}
