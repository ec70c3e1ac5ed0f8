/*
 * Starts or adopts one child process and keeps its id and a pidfd for it. start lifts each passed
 * descriptor above the target numbers, builds the posix_spawn file actions and attributes, spawns,
 * then closes the lifted copies. stop and poll both end in reap, which collects the status and
 * resource use, kills first when asked, and clears the id and pidfd.
 */
#include "platform/core/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tl {

namespace {

// For an exit the text gives the exit code; for a signal it gives the number, plus the description
// when sigdescr_np has one.
std::string describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = sigdescr_np(WTERMSIG(status));
        return "signal " + std::to_string(WTERMSIG(status)) +
               (name ? std::string(" (") + name + ")" : "");
    }
    return "ended";
}

// Owns the attribute and file-action records of one posix_spawn call.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

// The source is left with pid 0 and no pidfd, so its destructor's stop finds nothing to kill.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(other.pidfd_), endSignal_(other.endSignal_), usage_(other.usage_) {
    other.pid_ = 0;
    other.pidfd_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child this object held is killed and reaped before the other's is taken on.
        stop();
        pid_ = other.pid_;
        pidfd_ = other.pidfd_;
        endSignal_ = other.endSignal_;
        usage_ = other.usage_;
        other.pid_ = 0;
        other.pidfd_ = -1;
    }
    return *this;
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<int>& passed, std::string& reason,
                         const ChildSetup& setup) {
    stop();
    // Example: two passed descriptors become 3 and 4 in the child, so the copies are made at 5 or
    // above, and everything from 5 up is closed there.
    const int firstFree = 3 + int(passed.size());
    // Copies above every target number, so placing one descriptor never overwrites another (the
    // error stream's last, when it has one).
    std::vector<int> sources = passed;
    if (setup.errors >= 0) sources.push_back(setup.errors);
    std::vector<int> high;
    bool ok = true;
    for (int fd : sources) {
        // The copies are close-on-exec; the dup2 actions give the child its numbered descriptors
        // without that flag, so only those survive exec.
        const int h = fcntl(fd, F_DUPFD_CLOEXEC, firstFree);
        if (h < 0) {
            reason = std::string("could not pass a descriptor: ") + std::strerror(errno);
            ok = false;
            break;
        }
        high.push_back(h);
    }
    if (ok) {
        SpawnSetup s;
        posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
        if (setup.quietOutput)
            posix_spawn_file_actions_addopen(&s.actions, 1, "/dev/null", O_WRONLY, 0);
        for (size_t i = 0; i < passed.size(); ++i)
            posix_spawn_file_actions_adddup2(&s.actions, high[i], 3 + int(i));
        if (setup.errors >= 0)
            posix_spawn_file_actions_adddup2(&s.actions, high.back(), STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&s.actions, firstFree);
        // The child starts with no signal blocked and every signal at its default action, whatever
        // this process blocks or ignores.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&s.attributes, &none);
        posix_spawnattr_setsigdefault(&s.attributes, &all);
        posix_spawnattr_setflags(&s.attributes,
                                 short(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                       (setup.ownSession ? POSIX_SPAWN_SETSID : 0)));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> env;
        if (setup.environment) {
            for (const std::string& e : *setup.environment) env.push_back(const_cast<char*>(e.c_str()));
            env.push_back(nullptr);
        }
        pid_t pid = 0;
        const int err = posix_spawn(&pid, program.c_str(), &s.actions, &s.attributes, argv.data(),
                                    setup.environment ? env.data() : environ);
        if (err != 0) {
            reason = "could not start " + program + ": " + std::strerror(err);
            ok = false;
        } else {
            pid_ = pid;
            // When pidfd_open fails, pidfd_ is -1 and reap falls back to kill by process id.
            pidfd_ = int(syscall(SYS_pidfd_open, pid, 0));
            endSignal_ = 0;
        }
    }
    // The lifted copies are closed on every path, since the child holds its own duplicates.
    for (int h : high) close(h);
    return ok;
}

bool ChildProcess::adopt(pid_t pid) {
    stop();
    if (pid <= 0) return false;
    pid_ = pid;
    pidfd_ = int(syscall(SYS_pidfd_open, pid, 0));
    endSignal_ = 0;
    return true;
}

std::string ChildProcess::reap(bool killFirst) {
    if (pid_ <= 0) return {};
    int status = 0;
    pid_t r;
    rusage used{};
    // With WNOHANG a child that is still running returns 0 instead of blocking; the loop only
    // retries interrupted calls.
    while ((r = wait4(pid_, &status, WNOHANG, &used)) < 0 && errno == EINTR) {
    }
    std::string how;
    if (r == pid_) {
        how = describe(status);
    } else if (r < 0) {
        how = "ended"; // reaped elsewhere (SIGCHLD ignored): it is gone all the same
    } else if (!killFirst) {
        return {}; // still running
    } else {
        // The pidfd names this very process even if its id were reused.
        if (pidfd_ >= 0)
            syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
        else
            kill(pid_, SIGKILL);
        // Blocks until the killed child is reaped, so no zombie is left.
        while (wait4(pid_, &status, 0, &used) < 0 && errno == EINTR) {
        }
        how = "killed";
    }
    // A signal is recorded only for a status collected by the first wait, so a child killed here
    // records 0.
    endSignal_ = r == pid_ && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Example: 1 s 200000 µs of user time and 0 s 300000 µs of system time give 1500000.
    usage_.cpuMicroseconds = int64_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000000 +
                             used.ru_utime.tv_usec + used.ru_stime.tv_usec;
    usage_.peakKiB = used.ru_maxrss;
    usage_.minorFaults = used.ru_minflt;
    if (pidfd_ >= 0) close(pidfd_);
    pidfd_ = -1;
    pid_ = 0;
    return how;
}

std::string ChildProcess::stop(int graceMs) {
    // Waits up to graceMs for the child to end by itself before reap kills it; without a pidfd
    // there is no wait.
    if (graceMs > 0 && pidfd_ >= 0) {
        // The pidfd turns readable once the process has ended.
        pollfd p{pidfd_, POLLIN, 0};
        while (::poll(&p, 1, graceMs) < 0 && errno == EINTR) {
        }
    }
    return reap(true);
}

std::string ChildProcess::poll() {
    return reap(false);
}

} // namespace tl
