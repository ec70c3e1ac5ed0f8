#include "engine/image_io/decoder/qt_bmp_reader.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

#ifndef TESSALOOM_QT_BMP_MODULE
#error "the build names where it puts Qt's BMP module"
#endif

namespace tl {

namespace {

constexpr const char* kModuleName = "libtessaloom_qt_bmp.so";

// Beside the decoder program, else where the build put it; null when neither loads.
TlQtReadBmp loadModule() {
    std::string beside;
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        const std::string exe(buf, size_t(n));
        beside = exe.substr(0, exe.rfind('/') + 1) + kModuleName;
    }
    for (const std::string& path : {beside, std::string(TESSALOOM_QT_BMP_MODULE)}) {
        if (path.empty() || access(path.c_str(), R_OK) != 0) continue;
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return reinterpret_cast<TlQtReadBmp>(dlsym(module, "tl_qt_read_bmp"));
    }
    return nullptr;
}

// The module, loaded once for the process's life.
TlQtReadBmp& module() {
    static TlQtReadBmp read = nullptr;
    return read;
}

} // namespace

void LoadSecondBmpReader() {
    if (module()) return;
    module() = loadModule();
    if (!module()) return;
    // Qt sets itself up on its first picture: a picture of our own, 1 x 1 of 24 bits, makes it
    // do so now, while files may still be opened (a decoder child can open nothing).
    static const uint8_t kOnePixel[58] = {
        'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
        24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 1, 2, 3, 0};
    uint8_t pixel[4];
    ReadBmpWith(module(), kOnePixel, sizeof kOnePixel,
                [&](int32_t w, int32_t h) { return w == 1 && h == 1 ? pixel : nullptr; });
}

BytesRead ReadBmpWithQt(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    LoadSecondBmpReader();
    if (!module()) {
        BytesRead r;
        r.reason = LoadReason("Qt's BMP reader is missing");
        return r;
    }
    return ReadBmpWith(module(), bytes, size, target);
}

} // namespace tl
