#pragma once
// Runs risky work (a decoder that may crash on a malformed file) in a child process, so a crash
// there fails the work cleanly instead of ending the program. The child hands its result back
// through a pipe.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tl {

// Writes or reads exactly `size` bytes through a pipe end, waiting at most until the deadline
// given to RunInChild. False on an error, an early end or the deadline.
class PipeEnd {
public:
    PipeEnd(int fd, int64_t deadlineMs) : fd_(fd), deadlineMs_(deadlineMs) {}
    bool write(const void* data, size_t size);
    bool read(void* data, size_t size);

private:
    int fd_;
    int64_t deadlineMs_;
};

// Forks; the child runs `child` with the writing end and ends with _exit (0 when it returned
// true). The parent runs `parent` with the reading end, then reaps the child; a child that does
// not finish within timeoutMs is killed. True only when both sides succeeded.
bool RunInChild(const std::function<bool(PipeEnd&)>& child,
                const std::function<bool(PipeEnd&)>& parent, int32_t timeoutMs);

} // namespace tl
