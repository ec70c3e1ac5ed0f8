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

} // namespace

BytesRead ReadBmpWithQt(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    static const TlQtReadBmp read = loadModule(); // kept for the decoder's life
    if (!read) {
        BytesRead r;
        r.reason = LoadReason("Qt's BMP reader is missing");
        return r;
    }
    return ReadBmpWith(read, bytes, size, target);
}

} // namespace tl
