#include "engine/image_io/decoder/decoder_parent.h"

#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/readers/reader_contract.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

// How long a parent may take to load its libraries and say it is ready, and to fork a child.
constexpr int64_t kStartMs = 20000;
constexpr int64_t kForkMs = 10000;

// The parent's whole environment: nothing of ours. Every library's symbols are bound as it
// loads, so no table of them is written later; a library that would start threads (OpenMP)
// keeps to the one a child has; and the C library's large blocks take huge pages, since a
// child's memory is all new and entering it a small page at a time costs several times as much.
const std::vector<std::string> kEnvironment = {"LD_BIND_NOW=1", "OMP_NUM_THREADS=1",
                                               "OMP_THREAD_LIMIT=1",
                                               "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"};

std::string failed(const std::string& what, int error) {
    return LoadReason("The decoder could not be started: " + what + ": " + std::strerror(error));
}

// What the process holds as data (VmData), in bytes; 0 when it cannot be read.
uint64_t dataOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmData:", 0) == 0) return uint64_t(std::stoull(line.substr(7))) << 10;
    return 0;
}

// What the sandbox lacks on this system is said once for the whole program, not with every
// parent started.
void sayOnce(const std::string& notice) {
    static std::mutex m;
    static std::set<std::string> said;
    const std::lock_guard lock(m);
    if (notice.empty() || !said.insert(notice).second) return;
    const std::string line = notice + "\n";
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
    }
}

} // namespace

std::shared_ptr<DecoderParent> DecoderParent::Shared(const std::string& program) {
    static std::mutex m;
    static std::map<std::string, std::weak_ptr<DecoderParent>> parents;
    const std::lock_guard lock(m);
    std::shared_ptr<DecoderParent> parent = parents[program].lock();
    if (!parent) {
        parent = std::make_shared<DecoderParent>(program);
        parents[program] = parent;
    }
    return parent;
}

DecoderParent::DecoderParent(std::string program) : program_(std::move(program)) {
    starter_ = std::thread([this] {
        std::unique_lock lock(starterMutex_);
        for (;;) {
            starterChanged_.wait(lock, [&] { return starterQuit_ || starterTask_; });
            if (starterQuit_) return;
            (*starterTask_)();
            starterTask_ = nullptr;
            starterChanged_.notify_all();
        }
    });
}

DecoderParent::~DecoderParent() {
    {
        const std::lock_guard lock(mutex_);
        stop();
    }
    {
        const std::lock_guard lock(starterMutex_);
        starterQuit_ = true;
    }
    starterChanged_.notify_all();
    starter_.join();
}

void DecoderParent::onStarter(const std::function<void()>& task) {
    std::unique_lock lock(starterMutex_);
    starterTask_ = &task;
    starterChanged_.notify_all();
    starterChanged_.wait(lock, [&] { return !starterTask_; });
}

void DecoderParent::stop() {
    if (control_ >= 0) close(control_);
    control_ = -1;
    process_.stop(0);
    errors_.finish();
}

uint64_t DecoderParent::baselineData() const {
    const std::lock_guard lock(mutex_);
    return baselineData_;
}

pid_t DecoderParent::pid() const {
    const std::lock_guard lock(mutex_);
    return process_.pid();
}

bool DecoderParent::ensureRunning(std::string& reason) {
    if (process_.running() && control_ >= 0 && process_.poll().empty()) return true;
    stop();
    if (program_.empty()) {
        reason = LoadReason("The decoder program was not found");
        return false;
    }
    int fds[2], errors[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        reason = failed("a socket", errno);
        return false;
    }
    // Its error stream never waits on either side: a full pipe drops what the parent writes.
    if (pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
        reason = failed("a pipe", errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    ChildSetup setup;
    setup.quietOutput = true;
    setup.errors = errors[1];
    setup.ownSession = true;
    setup.environment = kEnvironment;
    std::string why;
    bool started = false;
    onStarter([&] { started = process_.start(program_, {program_, "--serve"}, {fds[1]}, why, setup); });
    close(fds[1]);
    close(errors[1]);
    errors_.attach(errors[0]);
    control_ = fds[0];
    if (!started) {
        stop();
        reason = LoadReason("The decoder could not be started: " + why);
        return false;
    }
    std::vector<uint8_t> packet;
    std::string notice;
    const Received got = ReceivePacket(control_, packet, SteadyMs() + kStartMs);
    errors_.passOn();
    if (got != Received::Packet || !ParseReady(packet, notice)) {
        const std::string how = got == Received::TimedOut ? "it did not start in time"
                                                          : "it ended (" + process_.stop(1000) + ")";
        stop();
        reason = LoadReason("The decoder could not be started: " + how);
        return false;
    }
    sayOnce(notice);
    baselineData_ = dataOf(process_.pid());
    return true;
}

int DecoderParent::connect(std::string& reason) {
    const std::lock_guard lock(mutex_);
    // A parent that has gone is replaced once; a second failure is the caller's.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureRunning(reason)) return -1;
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
            reason = failed("a socket", errno);
            return -1;
        }
        const bool sent = SendPacket(control_, EncodeConnect(), {fds[1]});
        close(fds[1]);
        errors_.passOn();
        if (sent) return fds[0];
        close(fds[0]);
        reason = LoadReason("The decoder ended (" + process_.stop(1000) + ")");
        stop();
    }
    return -1;
}

} // namespace tl
