/*
 * Checks and opens an image file by path before decoding. LoadRefusal tests the extension and what
 * stat finds at the path, without opening anything. OpenRegularFile opens the path and confirms
 * through fstat on the descriptor that it is a regular file. DecodeImagePath runs the extension
 * test, that open and DecodeImageFile in turn, then closes the descriptor it opened.
 */
#include "engine/image_io/decode_path.h"

#include "engine/image_io/readers/format_table.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {

namespace {

std::string unopenable(int error) {
    // Only ENOENT gets its own wording; any other errno is reported with its strerror text.
    return LoadReason(error == ENOENT
                          ? std::string("The file does not exist")
                          : "The file could not be opened: " + std::string(std::strerror(error)));
}

} // namespace

std::string LoadRefusal(const std::string& path, const std::string& extension) {
    if (!FormatOfExtension(extension)) return LoadReason(kNoReaderTakesIt);
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (stat(path.c_str(), &st) != 0) return unopenable(errno);
    if (!S_ISREG(st.st_mode)) return LoadReason(kNotRegularFile);
    return {};
}

int OpenRegularFile(const std::string& path, std::string& reason) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = unopenable(errno);
        return -1;
    }
    struct stat st {};
    // The type is checked again on the open descriptor because the path may have changed since any
    // earlier stat; a failed fstat is also reported as not a regular file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        reason = LoadReason(kNotRegularFile);
        return -1;
    }
    return fd;
}

DecodeResult DecodeImagePath(const std::string& path, const std::string& extension,
                             const PixelTarget& target, const ReadGate& gate) {
    DecodeResult r;
    // An extension no reader takes is refused as the decode would refuse it, whatever the path.
    if (!FormatOfExtension(extension)) {
        r.reason = LoadReason(kNoReaderTakesIt);
        return r;
    }
    // A failed open writes its reason straight into the result, which returns with nothing
    // decoded.
    const int fd = OpenRegularFile(path, r.reason);
    if (fd < 0) return r;
    // The decode's result replaces r whole, its reason included.
    r = DecodeImageFile(fd, extension, target, gate);
    close(fd);
    return r;
}

} // namespace tl
