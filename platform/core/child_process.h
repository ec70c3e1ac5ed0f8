#pragma once
// A helper program started with posix_spawn (which copies none of our memory, unlike fork), given
// a few of our descriptors, and always killed and reaped before its handle goes: no zombie, no
// stray process, and a process id never reused behind our back (signals go through a pidfd).
#include <cstdint>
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

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Kills the program (when still running after graceMs) and reaps it. Returns how it ended:
    // "exit status 0", "signal 11 (Segmentation fault)", or "killed" when we killed it; empty
    // when nothing ran.
    std::string stop(int graceMs = 0);
    // How it ended, when it has ended by itself (it is then reaped); empty while it runs.
    std::string poll();

private:
    std::string reap(bool killFirst);
    pid_t pid_ = 0;
    int pidfd_ = -1;
};

} // namespace tl
