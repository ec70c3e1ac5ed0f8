/*
 * Reads a file by position through one 64 KiB block it keeps, then lays byte patches over what was
 * read. read takes the bytes from readFile and overwrites each patched byte that falls inside
 * them; get reads one byte; seek only moves the position, which may pass the size, where reads
 * then give nothing.
 */
#include "engine/image_io/readers/file_reader.h"

#include "platform/core/file_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tl {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;

} // namespace

FileReader::FileReader(int fd, uint64_t size) : fd_(fd), size_(size), block_(kBlockBytes) {}

size_t FileReader::read(void* into, size_t bytes) {
    auto* out = static_cast<uint8_t*>(into);
    const uint64_t from = at_;
    const size_t done = readFile(out, bytes);
    // The patches that reach into [from, from + done), the first found by its offset.
    auto p = std::lower_bound(
        patches_.begin(), patches_.end(), from,
        [](const BytePatch& q, uint64_t at) { return q.offset + sizeof q.bytes <= at; });
    for (; p != patches_.end() && p->offset < from + done; ++p)
        for (size_t i = 0; i < sizeof p->bytes; ++i)
            if (p->offset + i >= from && p->offset + i < from + done)
                out[p->offset + i - from] = p->bytes[i];
    return done;
}

size_t FileReader::readFile(uint8_t* out, size_t bytes) {
    size_t done = 0;
    while (done < bytes && at_ < size_) {
        if (at_ >= start_ && at_ < start_ + held_) {
            const size_t n = size_t(std::min<uint64_t>(bytes - done, start_ + held_ - at_));
            std::memcpy(out + done, block_.data() + (at_ - start_), n);
            done += n;
            at_ += n;
            continue;
        }
        const size_t want = size_t(std::min<uint64_t>(bytes - done, size_ - at_));
        // A read of a whole block or more goes straight into `out`, bypassing the block, and ends
        // after one readAt, so a short read returns fewer bytes.
        if (want >= block_.size()) {
            const size_t got = readAt(fd_, out + done, want, at_);
            done += got;
            at_ += got;
            break;
        }
        start_ = at_;
        held_ =
            readAt(fd_, block_.data(), size_t(std::min<uint64_t>(block_.size(), size_ - at_)), at_);
        // Nothing read (the file ended early) stops the loop with `done` short.
        if (held_ == 0) break;
    }
    return done;
}

int FileReader::get() {
    uint8_t b = 0;
    return read(&b, 1) == 1 ? b : EOF;
}

bool FileReader::seek(int64_t offset, int whence) {
    const int64_t base = whence == SEEK_CUR   ? int64_t(at_)
                         : whence == SEEK_END ? int64_t(size_)
                                              : 0;
    int64_t to = 0;
    // On overflow or a negative target, seek fails and the position stays.
    if (__builtin_add_overflow(base, offset, &to) || to < 0) return false;
    at_ = uint64_t(to);
    return true;
}

} // namespace tl
