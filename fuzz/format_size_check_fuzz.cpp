// Feeds the header checks every file: the first byte picks the format (FreeImage's, or one of
// the DevIL formats checked on their own), the rest is the file. A check reads only with pread,
// bounded by the file, and says what the file needs; it must never crash, read out of bounds or
// walk for long.
#include "engine/image_io/readers/format_size_check.h"

#include <array>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::array kFormats{
    FIF_BMP,   FIF_KOALA, FIF_PCD, FIF_IFF, FIF_PBM,  FIF_PGMRAW, FIF_PPM, FIF_WBMP, FIF_CUT,
    FIF_TARGA, FIF_RAS,   FIF_PCX, FIF_PSD, FIF_JPEG, FIF_PNG,    FIF_JNG, FIF_MNG,  FIF_ICO,
    FIF_GIF,   FIF_XPM,   FIF_PFM, FIF_HDR, FIF_EXR,  FIF_XBM,    FIF_SGI, FIF_DDS};
// SGI, DDS, Alias PIX, Quake II texture, DevIL's PNM, Valve texture
constexpr size_t kOwnChecks = 6;

int file() {
    static const int fd = memfd_create("format-size-check-fuzz", MFD_CLOEXEC);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || file() < 0) return 0;
    const int fd = file();
    if (ftruncate(fd, 0) != 0 ||
        (size > 1 && pwrite(fd, data + 1, size - 1, 0) != ssize_t(size - 1)))
        return 0;
    const uint64_t fileSize = size - 1;
    const size_t pick = data[0] % (kFormats.size() + kOwnChecks);
    tl::FormatNeeds needs;
    switch (pick < kFormats.size() ? -1 : int(pick - kFormats.size())) {
    case -1:
        needs = tl::ReadFormatNeeds(kFormats[pick], fd, fileSize);
        break;
    case 0:
        needs = tl::ReadSgiNeeds(fd, fileSize);
        break;
    case 1:
        needs = tl::ReadDdsNeeds(fd, fileSize);
        break;
    case 2:
        needs = tl::ReadAliasPixNeeds(fd, fileSize);
        break;
    case 3:
        needs = tl::ReadQuakeTextureNeeds(fd, fileSize);
        break;
    case 4:
        needs = tl::ReadDevilPnmNeeds(fd, fileSize);
        break;
    default:
        needs = tl::ReadValveTextureNeeds(fd, fileSize);
        break;
    }
    std::string reason;
    // A refusal always says why.
    if (tl::RefusedByHeader(needs, fileSize, reason) && reason.empty()) std::abort();
    return 0;
}
