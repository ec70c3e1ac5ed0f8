#include "platform/core/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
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

// Waits until the pipe end is ready or the deadline passes.
bool waitReady(int fd, short events, int64_t deadlineMs) {
    for (;;) {
        const int64_t left = deadlineMs - nowMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, int(left > 1000 ? 1000 : left));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

} // namespace

bool PipeEnd::write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n > 0) {
            p += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitReady(fd_, POLLOUT, deadlineMs_)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool PipeEnd::read(void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        if (!waitReady(fd_, POLLIN, deadlineMs_)) return false;
        const ssize_t n = ::read(fd_, p, size);
        if (n > 0) {
            p += n;
            size -= size_t(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        } else {
            return false; // the child ended early or the pipe failed
        }
    }
    return true;
}

bool RunInChild(const std::function<bool(PipeEnd&)>& child,
                const std::function<bool(PipeEnd&)>& parent, int32_t timeoutMs) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // A larger pipe means fewer wake-ups for a big picture; a refusal is harmless.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    const int64_t deadline = nowMs() + (timeoutMs > 0 ? timeoutMs : 1);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        PipeEnd out(fds[1], deadline);
        bool ok = false;
        try {
            ok = child(out);
        } catch (...) {
            ok = false;
        }
        _exit(ok ? 0 : 1); // no exit handlers: they belong to the parent
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    PipeEnd in(fds[0], deadline);
    bool ok = false;
    try {
        ok = parent(in);
    } catch (...) {
        ok = false;
    }
    close(fds[0]);
    if (!ok) kill(pid, SIGKILL); // its result is of no use any more
    // Reap the child; one that overran the deadline is killed. A process descriptor lets us
    // sleep until it ends instead of polling.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        waitReady(pidfd, POLLIN, deadline);
        close(pidfd);
    }
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return false;
        if (nowMs() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        usleep(1000);
    }
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace tl
