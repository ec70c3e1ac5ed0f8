#pragma once
// The decoder parent as the program sees it: the decoder program started once (with posix_spawn,
// which copies none of our memory, and an environment of its own), shared by every loader of the
// program, each of which asks it on a channel of its own for a fresh child for each file. The
// children are ours: we kill and reap them. A parent that has gone (crashed, killed from
// outside) is replaced when a loader connects again.
#include "engine/image_io/decoder/error_relay.h"
#include "platform/core/child_process.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tl {

class DecoderParent {
public:
    // The parent of the decoder program at `program`, shared by its users; started by the first
    // request.
    static std::shared_ptr<DecoderParent> Shared(const std::string& program);

    explicit DecoderParent(std::string program);
    ~DecoderParent();
    DecoderParent(const DecoderParent&) = delete;
    DecoderParent& operator=(const DecoderParent&) = delete;

    // A channel of the caller's own to the parent (ours to close), on which it asks for children
    // (EncodeFork with the child's socket, its error stream and the shared block beside it) and
    // the parent answers (Forked), so that loaders never wait for one another. -1, with the
    // reason, when the parent cannot be started. A channel the parent closes (it has gone) is
    // replaced by connecting again, which starts a new parent.
    int connect(std::string& reason);

    // The memory a child holds as data before it reads a file (the parent's, which it copies):
    // what its budget adds to.
    uint64_t baselineData() const;
    // The parent's process id; 0 when none runs.
    pid_t pid() const;

private:
    bool ensureRunning(std::string& reason);
    void stop();
    // Runs `task` on the thread that starts the parent process and lives as long as this
    // object: a child ends when the thread that made its parent does (or the program), so
    // neither may be a thread that ends sooner, such as a loader's.
    void onStarter(const std::function<void()>& task);

    std::thread starter_;
    std::mutex starterMutex_;
    std::condition_variable starterChanged_;
    const std::function<void()>* starterTask_ = nullptr;
    bool starterQuit_ = false;

    mutable std::mutex mutex_;
    std::string program_;
    ChildProcess process_;
    int control_ = -1;
    ErrorRelay errors_;
    uint64_t baselineData_ = 0;
};

} // namespace tl
