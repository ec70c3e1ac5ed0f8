// Feeds the header checks every file: the first byte picks a check of the format table (a row's
// check as FreeImage reads the format, or as DevIL does), the rest is the file. A check reads
// only with pread, bounded by the file, and says what the file needs; it must never crash, read
// out of bounds or walk for long.
#include "engine/image_io/readers/format_table.h"

#include <algorithm>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Every check of the table, once each.
const std::vector<tl::HeaderCheck>& checks() {
    static const std::vector<tl::HeaderCheck> all = [] {
        std::vector<tl::HeaderCheck> c;
        for (const tl::Format& f : tl::Formats())
            for (const tl::HeaderCheck check : {f.check, f.devilCheck})
                if (check && std::find(c.begin(), c.end(), check) == c.end()) c.push_back(check);
        return c;
    }();
    return all;
}

int file() {
    static const int fd = memfd_create("header-check-fuzz", MFD_CLOEXEC);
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
    const tl::FormatNeeds needs = tl::CheckHeader(checks()[data[0] % checks().size()], fd, fileSize);
    std::string reason;
    // A refusal always says why.
    if (tl::RefusedByHeader(needs, fileSize, reason) && reason.empty()) std::abort();
    return 0;
}
