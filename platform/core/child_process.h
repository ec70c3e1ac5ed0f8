#pragma once
// A helper program started with posix_spawn (which copies none of our memory, unlike fork), given
// a few of our descriptors, and always killed and reaped before its handle goes: no zombie, no
// stray process, and a process id never reused behind our back (signals go through a pidfd).
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tl {

// How a child is set apart from us beyond its descriptors.
struct ChildSetup {
    // Standard output goes to /dev/null instead of ours.
    bool quietOutput = false;
    // Standard error goes into this descriptor (a pipe's write end, say) instead of ours.
    int errors = -1;
    // The child leads a session of its own, so it has no controlling terminal.
    bool ownSession = false;
    // The child's whole environment, in place of ours.
    std::optional<std::vector<std::string>> environment;
};

// What a child used, once it has ended.
struct ChildUsage {
    int64_t cpuMicroseconds = 0; // user and system time
    int64_t peakKiB = 0;         // the most memory it held at once
    int64_t minorFaults = 0;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments (argv[0] is the program). Descriptor passed[i] of
    // ours becomes descriptor 3 + i in the child; standard input reads /dev/null, standard output
    // and error are shared unless `setup` says otherwise, every other descriptor is closed,
    // signals start at their defaults. False, with the reason, when it could not be started.
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<int>& passed, std::string& reason, const ChildSetup& setup = {});

    // Takes on a child of ours that another process made for us (with CLONE_PARENT): it is
    // killed and reaped as one we started. False when it cannot be reached.
    bool adopt(pid_t pid);

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Kills the program (when still running after graceMs) and reaps it. Returns how it ended:
    // "exit status 0", "signal 11 (Segmentation fault)", or "killed" when we killed it; empty
    // when nothing ran.
    std::string stop(int graceMs = 0);
    // How it ended, when it has ended by itself (it is then reaped); empty while it runs.
    std::string poll();
    // Whether it ended by the signal (it is reaped), for the reason of its end.
    bool endedBySignal(int signal) const { return endSignal_ == signal; }
    // What the last process used, once reaped.
    const ChildUsage& usage() const { return usage_; }
    // A descriptor that turns readable when the process ends; -1 when none runs.
    int endNotice() const { return pidfd_; }

private:
    std::string reap(bool killFirst);
    pid_t pid_ = 0;
    int pidfd_ = -1;
    int endSignal_ = 0;
    ChildUsage usage_;
};

} // namespace tl
