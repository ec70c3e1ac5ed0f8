#include "platform/core/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tl {

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for the child to end; kills it at the deadline. The exit status, or -1.
int reap(pid_t pid, int64_t deadline) {
    // A process descriptor lets us sleep until the child ends instead of polling.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -1;
        const int64_t left = deadline - nowMs();
        if (left <= 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            status = -1;
            break;
        }
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, int(left > 1000 ? 1000 : left));
        } else {
            usleep(1000);
        }
    }
    if (pidfd >= 0) close(pidfd);
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ChildChannel::~ChildChannel() {
    if (map_) munmap(map_, mapSize_);
}

bool ChildChannel::write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(writeFd_, p, size);
        if (n > 0) {
            p += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

uint8_t* ChildChannel::createBlock(size_t size) {
    if (blockFd_ < 0 || size == 0 || map_ || ftruncate(blockFd_, off_t(size)) != 0) return nullptr;
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, blockFd_, 0);
    if (m == MAP_FAILED) return nullptr;
    map_ = m;
    mapSize_ = size;
    return static_cast<uint8_t*>(m);
}

bool ChildChannel::read(void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::read(readFd_, p, size);
        if (n > 0) {
            p += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false; // the message ended early
        }
    }
    return true;
}

const uint8_t* ChildChannel::block(size_t size) {
    struct stat st {};
    // The child has ended, so the block can no longer shrink under the mapping.
    if (blockFd_ < 0 || size == 0 || map_ || fstat(blockFd_, &st) != 0 || st.st_size < 0 ||
        size_t(st.st_size) < size)
        return nullptr;
    void* m = mmap(nullptr, size, PROT_READ, MAP_SHARED, blockFd_, 0);
    if (m == MAP_FAILED) return nullptr;
    map_ = m;
    mapSize_ = size;
    return static_cast<const uint8_t*>(m);
}

bool RunInChild(const std::function<bool(ChildChannel&)>& child,
                const std::function<bool(ChildChannel&)>& parent, int32_t timeoutMs) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const int block = memfd_create("tessaloom-child", MFD_CLOEXEC);
    const int64_t deadline = nowMs() + (timeoutMs > 0 ? timeoutMs : 1);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        if (block >= 0) close(block);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        bool ok = false;
        {
            ChildChannel channel(-1, fds[1], block);
            try {
                ok = child(channel);
            } catch (...) {
                ok = false;
            }
        }
        _exit(ok ? 0 : 1); // no exit handlers: they belong to the parent
    }
    close(fds[1]);
    // The pipe and the block hold everything the child sends, so the child never waits for us.
    const int status = reap(pid, deadline);
    bool ok = false;
    if (status == 0) {
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        ChildChannel channel(fds[0], -1, block);
        try {
            ok = parent(channel);
        } catch (...) {
            ok = false;
        }
    }
    close(fds[0]);
    if (block >= 0) close(block);
    return ok;
}

} // namespace tl
