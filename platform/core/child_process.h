#pragma once
// Runs risky work (a decoder that may crash or hang on a malformed file) in a child process, so
// a crash there fails the work cleanly instead of ending the program. The child hands back a
// short message through a pipe and bulk data through a shared memory block.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tl {

class ChildChannel {
public:
    ChildChannel(int readFd, int writeFd, int blockFd)
        : readFd_(readFd), writeFd_(writeFd), blockFd_(blockFd) {}
    ~ChildChannel();
    ChildChannel(const ChildChannel&) = delete;
    ChildChannel& operator=(const ChildChannel&) = delete;

    // Child: the message, at most 64 KiB in all (it must fit the pipe without a reader).
    bool write(const void* data, size_t size);
    // Child: a block of `size` bytes to fill; null when it cannot be made.
    uint8_t* createBlock(size_t size);
    // Parent: the next bytes of the message; false when the child sent fewer.
    bool read(void* data, size_t size);
    // Parent: the child's block, when it holds at least `size` bytes; null otherwise.
    const uint8_t* block(size_t size);

private:
    int readFd_, writeFd_, blockFd_;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
};

// Forks; the child runs `child` and ends with _exit (0 when it returned true). The parent waits
// for the child to end (killing it after timeoutMs), then, when it ended with 0, runs `parent`.
// True only when both sides succeeded.
bool RunInChild(const std::function<bool(ChildChannel&)>& child,
                const std::function<bool(ChildChannel&)>& parent, int32_t timeoutMs);

} // namespace tl
