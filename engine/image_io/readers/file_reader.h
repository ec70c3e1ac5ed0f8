#pragma once
// The file as the libraries read it (FreeImage through its I/O procs, DevIL through its read
// hooks): from the descriptor we were handed, with pread at a position of its own, so the
// descriptor's own position stays as it was. Small reads are served a block at a time; a read
// of a block or more goes straight into the reader's memory, as stdio does for a file.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tl {

// Four bytes of a file that its readers are handed otherwise than the file holds them.
struct BytePatch {
    uint64_t offset = 0;
    uint8_t bytes[4] = {};
};

class FileReader {
public:
    // `size`: the file's size when it was opened, where it ends for every read.
    FileReader(int fd, uint64_t size);
    // Up to `bytes` bytes from the position on, fewer where the file ends; the position moves on
    // past them.
    size_t read(void* into, size_t bytes);
    // The next byte, or -1 at the end of the file.
    int get();
    // To `offset` from the start (SEEK_SET), the position (SEEK_CUR) or the end (SEEK_END);
    // false, the position kept, before the start.
    bool seek(int64_t offset, int whence);
    uint64_t tell() const { return at_; }
    // Forgets the bytes held, so that what is read next is read from the file then.
    void drop() { held_ = 0; }
    uint64_t size() const { return size_; }
    // From now on, reads give these bytes in place of the file's (sorted by offset, apart).
    void patch(std::vector<BytePatch> patches) { patches_ = std::move(patches); }

private:
    // read(), of the file's own bytes.
    size_t readFile(uint8_t* out, size_t bytes);
    int fd_;
    uint64_t size_;
    uint64_t at_ = 0;
    std::vector<uint8_t> block_;
    uint64_t start_ = 0, held_ = 0; // the block held: where it starts in the file, its bytes
    std::vector<BytePatch> patches_;
};

} // namespace tl
