#include "engine/image_io/decoder/decoder_client.h"

#include "engine/image_io/decoder/address_sanitizer.h"
#include "engine/image_io/decoder/decoder_parent.h"
#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/decoder/error_relay.h"
#include "platform/core/shared_block.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

// How long a child that has answered, or closed its socket, may take to end before it is killed.
constexpr int kEndingGraceMs = 1000;
// How long the parent may take to make a child.
constexpr int64_t kForkMs = 10000;

constexpr const char* kGarbled = "The decoder's answer did not add up";

std::string crashed(const std::string& how) {
    return "The decoder crashed (" + how + ")";
}

DecodeResult failure(const std::string& reason) {
    DecodeResult r;
    r.reason = reason;
    return r;
}

// Depths a FreeImage bitmap can have.
bool plausibleDepth(int32_t bpp) {
    for (int32_t d : {1, 4, 8, 16, 24, 32, 48, 64, 96, 128})
        if (bpp == d) return true;
    return false;
}

// A child of the decoder parent, for one file: the process and our end of its socket.
struct Child {
    ChildProcess process;
    int socket = -1;
    Child() = default;
    ~Child() { end(0); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Ends it, at once or when it has not ended by itself after graceMs; how it ended.
    std::string end(int graceMs) {
        if (socket >= 0) close(socket);
        socket = -1;
        return process.stop(graceMs);
    }
};

// Lowers a limit of the child to `soft` (the hard limit to `hard` as well, when given), within
// what its hard limit allows.
void limit(pid_t pid, __rlimit_resource resource, rlim_t soft, std::optional<rlim_t> hard) {
    rlimit was{};
    if (prlimit(pid, resource, nullptr, &was) != 0) return;
    const rlimit now{std::min(soft, was.rlim_max), hard ? std::min(*hard, was.rlim_max)
                                                        : was.rlim_max};
    prlimit(pid, resource, &now, nullptr);
}

// Sets the child's budget: its processor time and its data beyond `baseline`. Until its header
// is known the limits are soft alone, so the budget that follows can still raise them (a child
// cannot: its filter lets it set no limit); from then on, soft and hard.
void setBudget(pid_t pid, const DecodeBudget& budget, uint64_t baseline, bool final) {
    const rlim_t seconds = budget.cpuSeconds;
    // The hard limit a second later ends a child that ignores the soft limit's signal.
    limit(pid, RLIMIT_CPU, seconds, final ? std::optional<rlim_t>(seconds + 1) : std::nullopt);
#ifndef TL_ADDRESS_SANITIZER
    // Under AddressSanitizer the shadow memory counts as data: no limit is set there.
    const auto data = rlim_t(baseline + budget.memoryBytes);
    limit(pid, RLIMIT_DATA, data, final ? std::optional<rlim_t>(data) : std::nullopt);
#else
    (void)baseline;
#endif
}

} // namespace

struct DecoderClient::Impl {
    explicit Impl(std::string programPath) : program(std::move(programPath)) {}

    const std::string program;

    // Shared with the thread, under the mutex.
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool quit = false;
    bool inFlight = false;   // sent, neither received nor dropped
    bool jobWaiting = false; // sent, not yet taken by the thread
    bool answered = false;   // its result is there
    std::optional<HeaderBound> declared; // what the file's header declares, once reported
    uint64_t jobsSent = 0;     // the number of the last load sent
    uint64_t jobReceived = 0;  // the last load whose result was taken
    uint64_t jobReaped = 0;    // the last load whose process is reaped
    std::string extension;
    int file = -1;
    int64_t deadline = 0;
    DecodeResult result;
    const uint8_t* pixels = nullptr;
    pid_t childPid = 0;
    pid_t parentPid = 0;
    ChildUsage usage;
    DecodeBudget budget;
    int wake = -1; // an eventfd: a load dropped, or the client going

    // The thread's own.
    std::thread thread;
    std::unique_ptr<DecoderParent> parent; // started by this thread, so children end with it
    SharedBlock block; // kept across children: its pages stay ours
    int errorsWrite = -1;
    ErrorRelay errors;
    std::unique_ptr<Child> forking;  // asked for, its process id not yet known
    uint32_t forkId = 0, nextForkId = 1;
    std::unique_ptr<Child> ready;    // made while the last file decoded
    std::unique_ptr<Child> finishing; // the last answered file's, until it is reaped
    uint64_t finishingJob = 0;
    int64_t finishingSince = 0;
    uint32_t nextId = 1;

    ~Impl() {
        {
            const std::lock_guard lock(mutex);
            quit = true;
        }
        changed.notify_all();
        poke();
        if (thread.joinable()) thread.join();
        ready.reset();
        forking.reset();
        finishing.reset();
        parent.reset();
        if (file >= 0) close(file);
        if (errorsWrite >= 0) close(errorsWrite);
        if (wake >= 0) close(wake);
    }

    void poke() const {
        const uint64_t one = 1;
        if (wake >= 0 && write(wake, &one, sizeof one) < 0) {
        }
    }

    // --- the thread ---

    void serve() {
        std::unique_lock lock(mutex);
        for (;;) {
            // While the last file's process is ending, its end is looked for now and then.
            while (!quit && !jobWaiting && finishing) {
                changed.wait_for(lock, std::chrono::milliseconds(1));
                lock.unlock();
                const uint64_t reaped = reapFinishing(false);
                lock.lock();
                if (reaped) noteReaped(reaped);
            }
            changed.wait(lock, [&] { return quit || jobWaiting; });
            if (quit) return;
            jobWaiting = false;
            const uint64_t job = jobsSent;
            const std::string ext = extension;
            const int fd = file;
            file = -1;
            const int64_t until = deadline;
            lock.unlock();
            std::unique_ptr<Child> child;
            DecodeBudget given;
            const uint8_t* at = nullptr;
            DecodeResult r = decode(ext, fd, until, child, given, at);
            lock.lock();
            result = std::move(r);
            pixels = at;
            budget = given;
            answered = true;
            lock.unlock();
            changed.notify_all();
            // Off the caller's road, while it takes the pixels: the next file's process, and
            // this one's end (it ends by itself once it has answered).
            std::string later;
            if (!ready && !forking) askForChild(later);
            if (forking) takeForked(SteadyMs() + kForkMs, later);
            const uint64_t reaped = reapFinishing(true); // an earlier one, long done
            const bool ending = child != nullptr;
            if (ending) {
                finishing = std::move(child);
                finishingJob = job;
                finishingSince = SteadyMs();
            }
            errors.passOn();
            lock.lock();
            if (reaped) noteReaped(reaped);
            if (!ending) noteReaped(job);
        }
    }

    // Under the mutex: the usage of the load's process is known.
    void noteReaped(uint64_t job) {
        jobReaped = std::max(jobReaped, job);
        changed.notify_all();
    }

    // Reaps the last answered file's process once it has ended (or, waiting, when it has not
    // ended within the grace, kills it first); the load it served, 0 when none was reaped.
    uint64_t reapFinishing(bool wait) {
        if (!finishing) return 0;
        const bool late = SteadyMs() - finishingSince >= kEndingGraceMs;
        if (!wait && !late && finishing->process.poll().empty()) return 0;
        finishing->end(wait ? kEndingGraceMs : 0);
        const std::lock_guard lock(mutex);
        usage = finishing->process.usage();
        finishing.reset();
        return finishingJob;
    }

    bool prepare(std::string& reason) {
        if (!parent) parent = std::make_unique<DecoderParent>(program);
        // A block grown past what the largest picture needs (by a child without the sandbox's
        // filter, say) would be handed to every later child: a new one replaces it, and the
        // children made with the old one go.
        if (block.fd() >= 0 && block.size() > kMaxDecoderBlockBytes) {
            std::string ignored;
            if (forking) takeForked(SteadyMs() + kForkMs, ignored);
            ready.reset();
            block = SharedBlock();
        }
        std::string why;
        if (block.fd() < 0 && !block.create(why)) {
            reason = LoadReason("The decoder could not be started: " + why);
            return false;
        }
        if (errorsWrite < 0) {
            // The children's error stream never waits on either side: a full pipe drops what a
            // child writes.
            int errorPipe[2];
            if (pipe2(errorPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
                reason = LoadReason(std::string("The decoder could not be started: ") +
                                    std::strerror(errno));
                return false;
            }
            errors.attach(errorPipe[0]);
            errorsWrite = errorPipe[1];
        }
        return true;
    }

    // Asks the parent for the next child, without waiting for its answer.
    bool askForChild(std::string& reason) {
        if (!parent->ensureRunning(reason)) return false;
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
            reason = LoadReason(std::string("The decoder could not be started: ") +
                                std::strerror(errno));
            return false;
        }
        forkId = nextForkId++;
        const bool asked =
            SendPacket(parent->control(), EncodeFork(forkId), {fds[1], errorsWrite, block.fd()});
        close(fds[1]);
        if (!asked) {
            close(fds[0]);
            parent->stop(); // it has gone: the next ask starts another
            reason = LoadReason("The decoder ended");
            return false;
        }
        forking = std::make_unique<Child>();
        forking->socket = fds[0];
        return true;
    }

    // The parent's answer to the child asked for, waited for until the deadline: the child
    // becomes the ready one, with what it may take before its header is read.
    bool takeForked(int64_t until, std::string& reason) {
        std::vector<uint8_t> packet;
        const Received got = ReceivePacket(parent->control(), packet, until);
        parent->passOnErrors();
        int32_t pid = 0, error = 0;
        if (got != Received::Packet || !ParseForked(packet, forkId, pid, error) || pid <= 0 ||
            !forking->process.adopt(pid)) {
            const bool refused = got == Received::Packet && error;
            reason = LoadReason(refused ? std::string("The decoder could not make a process: ") +
                                              std::strerror(error)
                                        : std::string("The decoder ended"));
            forking.reset();
            if (!refused) parent->stop(); // gone, or not making sense: another is started
            return false;
        }
        setBudget(pid, HeaderBudget(), parent->baselineData(), false);
        ready = std::move(forking);
        return true;
    }

    // A child for the next file: the one made while the last file decoded, else a new one.
    std::unique_ptr<Child> takeChild(std::string& reason) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            // One that has gone since it was made (killed from outside, say) is replaced.
            if (ready && !ready->process.poll().empty()) ready.reset();
            if (ready) return std::move(ready);
            if ((forking || askForChild(reason)) && takeForked(SteadyMs() + kForkMs, reason))
                continue;
        }
        return nullptr;
    }

    // How a child that ended without an answer ended: over its budget, or a crash.
    std::string endReason(Child& child, const DecodeBudget& given, bool memoryShort) {
        const std::string how = child.end(kEndingGraceMs);
        const ChildUsage& used = child.process.usage();
        if (child.process.endedBySignal(SIGXCPU) ||
            (child.process.endedBySignal(SIGKILL) &&
             used.cpuMicroseconds >= int64_t(given.cpuSeconds) * 1000000))
            return OverTimeReason(given);
        if (memoryShort) return OverMemoryReason(given);
        return LoadReason(crashed(how));
    }

    DecodeResult decode(const std::string& ext, int fd, int64_t until,
                        std::unique_ptr<Child>& child, DecodeBudget& given, const uint8_t*& at) {
        uint64_t taken = 0;
        if (read(wake, &taken, sizeof taken) < 0) { // a drop meant for an earlier load
        }
        std::string reason;
        if (!prepare(reason)) {
            close(fd);
            return failure(reason);
        }
        const uint32_t id = nextId++;
        if (nextId == 0) nextId = 1;
        // A child that goes before it has taken the file (killed from outside, say) is
        // replaced once.
        for (int attempt = 0;; ++attempt) {
            child = takeChild(reason);
            if (!child) {
                close(fd);
                return failure(reason);
            }
            if (SendPacket(child->socket, EncodeRequest(id, ext), {fd})) break;
            const std::string how = child->end(kEndingGraceMs);
            if (attempt == 1) {
                close(fd);
                return failure(LoadReason(crashed(how)));
            }
        }
        close(fd);
        {
            const std::lock_guard lock(mutex);
            childPid = child->process.pid();
            parentPid = parent->pid();
        }
        errors.renew();
        given = HeaderBudget();
        // The next file's child is asked for now: it is made while this one decodes.
        std::string later;
        if (!ready && !forking) askForChild(later);
        bool memoryShort = false;
        bool bounded = false;
        std::vector<uint8_t> packet;
        for (;;) {
            // Besides the child: a drop, the parent's answer for the next child, and the end of
            // the last file's process.
            pollfd p[4] = {{child->socket, POLLIN, 0},
                           {wake, POLLIN, 0},
                           {forking ? parent->control() : -1, POLLIN, 0},
                           {finishing ? finishing->process.endNotice() : -1, POLLIN, 0}};
            const int64_t left = until - SteadyMs();
            const int n = poll(p, 4, left <= 0 ? 0 : int(std::min<int64_t>(left, 1000000)));
            if (n < 0 && errno == EINTR) continue;
            if (p[2].revents) takeForked(SteadyMs(), later);
            if (p[3].revents) {
                const uint64_t reaped = reapFinishing(true);
                const std::lock_guard lock(mutex);
                noteReaped(reaped);
            }
            if (p[1].revents & POLLIN) {
                child->end(0);
                return failure(LoadReason("The load was dropped"));
            }
            if (n == 0 && SteadyMs() >= until) {
                child->end(0);
                return failure(LoadReason("The decoder timed out and was stopped"));
            }
            if (n <= 0 || !p[0].revents) continue;
            const Received got = ReceivePacket(child->socket, packet, 0);
            if (got == Received::TimedOut) continue;
            if (got == Received::Closed) return failure(endReason(*child, given, memoryShort));
            PacketKind kind{};
            uint32_t packetId = 0;
            if (got != Received::Packet || !PeekPacket(packet, kind, packetId)) {
                child->end(0);
                return failure(LoadReason(kGarbled));
            }
            HeaderBound bound;
            uint64_t refused = 0;
            // One bound a file: a second would be a child raising its own budget.
            if (kind == PacketKind::Bound && !bounded && ParseBound(packet, id, bound)) {
                bounded = true;
                {
                    const std::lock_guard lock(mutex);
                    declared = bound;
                }
                changed.notify_all();
                given = BudgetFor(bound);
                setBudget(child->process.pid(), given, parent->baselineData(), true);
                if (SendPacket(child->socket, EncodeWord(PacketKind::Go, id))) continue;
                return failure(endReason(*child, given, memoryShort));
            }
            if (kind == PacketKind::Short && ParseShort(packet, id, refused)) {
                memoryShort = true;
                continue;
            }
            DecodeResult r;
            if (kind != PacketKind::Answer || !ParseAnswer(packet, id, r)) {
                child->end(0);
                return failure(LoadReason(kGarbled));
            }
            return checked(std::move(r), *child, given, memoryShort, at);
        }
    }

    // An answer, held against the block before a byte of it is read. The child is done with
    // whatever it sends after.
    DecodeResult checked(DecodeResult r, Child& child, const DecodeBudget& given,
                         bool memoryShort, const uint8_t*& at) {
        if (!r.ok) {
            if (memoryShort) r.reason = OverMemoryReason(given);
            if (r.reason.empty()) r.reason = LoadReason("The file could not be read");
            r.damage.clear();
            r.width = r.height = r.bpp = 0;
            return r;
        }
        const bool sized = r.width > 0 && r.height > 0 &&
                           int64_t(r.width) * r.height <= kMaxLoadPixels && plausibleDepth(r.bpp);
        at = sized ? block.readable(size_t(r.width) * size_t(r.height) * 4) : nullptr;
        if (!at) {
            child.end(0);
            return failure(LoadReason(kGarbled));
        }
        r.reason.clear();
        return r;
    }
};

DecoderClient::DecoderClient(std::string program)
    : impl_(std::make_unique<Impl>(std::move(program))) {}

DecoderClient::~DecoderClient() = default;

void DecoderClient::send(const std::string& extension, int fd, int64_t deadlineMs) {
    Impl& m = *impl_;
    abandon();
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const std::lock_guard lock(m.mutex);
    if (m.wake < 0) m.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!m.thread.joinable()) m.thread = std::thread([&m] { m.serve(); });
    ++m.jobsSent;
    m.inFlight = true;
    m.declared.reset();
    if (copy < 0 || m.wake < 0) {
        if (copy >= 0) close(copy);
        m.result = failure(LoadReason(std::string("The file could not be handed to the "
                                                  "decoder: ") +
                                      std::strerror(errno)));
        m.pixels = nullptr;
        m.answered = true;
        m.jobReaped = m.jobsSent;
        return;
    }
    // Taken by the thread once it is done with the last load's process.
    m.extension = extension;
    m.file = copy;
    m.deadline = deadlineMs;
    m.answered = false;
    m.jobWaiting = true;
    m.changed.notify_all();
}

bool DecoderClient::waiting() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->inFlight;
}

DecodeResult DecoderClient::receive(const uint8_t*& pixels) {
    Impl& m = *impl_;
    std::unique_lock lock(m.mutex);
    pixels = nullptr;
    if (!m.inFlight) return failure(LoadReason("No load was started"));
    m.changed.wait(lock, [&] { return m.answered; });
    m.inFlight = false;
    m.answered = false;
    m.jobReceived = m.jobsSent;
    pixels = m.pixels;
    return std::move(m.result);
}

void DecoderClient::abandon() {
    Impl& m = *impl_;
    std::unique_lock lock(m.mutex);
    if (!m.inFlight) return;
    m.inFlight = false;
    if (!m.answered) {
        if (m.jobWaiting) {
            // Not taken yet: it never starts.
            m.jobWaiting = false;
            m.jobReaped = m.jobsSent;
            if (m.file >= 0) close(m.file);
            m.file = -1;
            return;
        }
        m.poke();
        m.changed.wait(lock, [&] { return m.answered; });
    }
    m.answered = false;
    m.pixels = nullptr;
}

std::optional<HeaderBound> DecoderClient::waitForBound() {
    Impl& m = *impl_;
    std::unique_lock lock(m.mutex);
    m.changed.wait(lock, [&] { return !m.inFlight || m.declared || m.answered; });
    return m.inFlight ? m.declared : std::nullopt;
}

pid_t DecoderClient::pid() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->childPid;
}

pid_t DecoderClient::parentPid() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->parentPid;
}

ChildUsage DecoderClient::lastUsage() const {
    Impl& m = *impl_;
    std::unique_lock lock(m.mutex);
    m.changed.wait(lock, [&] { return m.jobReaped >= m.jobReceived; });
    return m.usage;
}

DecodeBudget DecoderClient::lastBudget() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->budget;
}

} // namespace tl
