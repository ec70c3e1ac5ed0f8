#pragma once
// Files of today's formats made by their own Debian tools (cwebp, heif-enc, avifenc, ...), their
// reference decoders' pictures, and the decode's picture, for comparing one with the other.
#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/image_loader.h"
#include "engine/image_io/readers/image_decode.h"
#include "image_fixtures.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <linux/sched.h>
#include <sched.h>
#include <seccomp.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tl::test {

// Runs a command line of one of the format tools; its output is kept from the test's.
inline bool tool(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A PNG (as the reference decoders write it) as a bitmap, alpha dropped.
inline Bitmap32 readPng(const std::string& path) {
    InitFreeImage();
    Bitmap32 b;
    const FiBitmap dib(FreeImage_Load(FIF_PNG, path.c_str(), 0));
    if (!dib || !FreeImage_BMP_From_DIB(dib.get(), b)) ADD_FAILURE() << "could not read " << path;
    return b;
}

// The bytes as a file named with the extension, decoded in this process (every step of the
// decode: the extension's row, its header check, the gate, its reader) into a bitmap of its own.
inline DecodeResult decodeBytes(const Bytes& bytes, const std::string& extension, Bitmap32& out,
                                const ReadGate& gate = nullptr) {
    const int fd = memfd_create("decoded", MFD_CLOEXEC);
    if (fd < 0 ||
        (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())))
        ADD_FAILURE() << "no memory file";
    const DecodeResult r = DecodeImageFile(
        fd, extension,
        [&](int32_t w, int32_t h) {
            out = Bitmap32(w, h);
            return out.pixels.data();
        },
        gate);
    close(fd);
    return r;
}

// What the header checks of the bytes, named with the extension, tell the gate, which stops the
// decode there; `reason` the refusal where the checks ruled the file out before the gate, else
// empty (the bound's format then names the row that took the file).
inline HeaderBound boundAtGate(const Bytes& bytes, const std::string& extension,
                               std::string& reason) {
    HeaderBound seen;
    Bitmap32 none;
    const DecodeResult r = decodeBytes(bytes, extension, none, [&](const HeaderBound& b) {
        seen = b;
        return std::string("stopped at the gate");
    });
    reason = r.reason.find("stopped at the gate") == std::string::npos ? r.reason : "";
    if (!none.empty()) ADD_FAILURE() << "a picture was stored before the gate";
    return seen;
}

// The file loaded by the decoder program, in a process of its own inside the sandbox, as the
// program loads it.
inline LoadResult loadFile(const std::string& path, const std::string& extension, Bitmap32& out) {
    AsyncImageLoader loader;
    loader.start(path, extension);
    return loader.collect(out);
}

// The largest difference of one channel between two pictures of one size (blue, green and red;
// the fourth byte must be 0 in both); 256 for pictures of different sizes or a fourth byte set.
inline int largestDifference(const Bitmap32& a, const Bitmap32& b) {
    if (a.width != b.width || a.height != b.height || a.empty()) return 256;
    int most = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width * 4; ++x) {
            const int d = std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
            if (x % 4 == 3 && (a.row(y)[x] != 0 || b.row(y)[x] != 0)) return 256;
            most = std::max(most, d);
        }
    return most;
}

// A picture of smooth colours none alike (lossy coders keep it within a few levels), w x h.
inline Bitmap32 smoothPicture(int32_t w, int32_t h) {
    return pictureOf(w, h, [&](int x, int y) {
        return rgb(uint32_t(30 + 180 * x / std::max(1, w - 1)),
                   uint32_t(40 + 170 * y / std::max(1, h - 1)),
                   uint32_t(200 - 150 * (x + y) / std::max(1, w + h - 2)));
    });
}

// Runs `work` in a child process in which starting a thread ends the process (SIGSYS), and
// gives how the child ended: its exit code, or 128 + the signal that ended it. The child runs
// only `work` and leaves at once, with what it returns.
inline int inProcessWithoutThreads(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        // glibc starts threads through clone3 and falls back to clone where it is missing.
        const bool set =
            filter && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
            seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
                             SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0 &&
            seccomp_load(filter) == 0;
        _exit(set ? work() : 99);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace tl::test
