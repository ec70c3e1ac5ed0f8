/*
 * Finds the decoder program once per process: a regular, executable file named kDecoderProgramName
 * in the running executable's directory, else the path the build compiled in, else an empty
 * string.
 */
#include "engine/image_io/decoder/decoder_program.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TESSALOOM_DECODER_PATH
#error "the build names where it puts the decoder program"
#endif

namespace tl {

namespace {

bool isProgram(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string besideExecutable() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so the length n bounds the string; a failure gives an empty
    // path, which isProgram rejects.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string exe(buf, size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string()
                                      : exe.substr(0, slash + 1) + kDecoderProgramName;
}

} // namespace

const std::string& DecoderProgramPath() {
    // Computed on the first call only, so a program that appears later is not seen.
    static const std::string path = [] {
        const std::string beside = besideExecutable();
        if (isProgram(beside)) return beside;
        const std::string built = TESSALOOM_DECODER_PATH;
        return isProgram(built) ? built : std::string();
    }();
    return path;
}

} // namespace tl
