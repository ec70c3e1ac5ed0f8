#pragma once
// A block of memory shared with a helper process through a memfd: mapped once on each side and
// grown only when a larger content comes, so content of the same size lands in pages that are
// already there. The block is sealed against shrinking: once we have seen it hold N bytes it
// holds them for good, so a misbehaving peer can never cut pages from under our mapping.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tl {

class SharedBlock {
public:
    SharedBlock() = default;
    ~SharedBlock();
    SharedBlock(SharedBlock&& other) noexcept;
    SharedBlock& operator=(SharedBlock&& other) noexcept;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // Owner: a new empty block. False, with the reason, when it cannot be made.
    bool create(std::string& reason);
    // Peer: takes the descriptor of a block made by the owner (it becomes ours to close).
    bool adopt(int fd);
    int fd() const { return fd_; }

    // Peer: the first `size` bytes for writing, the block grown first when it is smaller; null
    // when it cannot grow (the address-space limit of a decoder, say).
    uint8_t* writable(size_t size);
    // Owner: the first `size` bytes for reading, when the block holds that many; null otherwise.
    const uint8_t* readable(size_t size);
    // What the block holds now, in bytes (0 when there is none).
    size_t size() const;

    // Largest block we agree to make or map.
    static constexpr size_t kMaxSize = size_t(1) << 36;

private:
    uint8_t* map(size_t size, size_t content, int protection);
    void unmap();
    int fd_ = -1;
    uint8_t* data_ = nullptr;
    size_t mapped_ = 0;
};

} // namespace tl
