#pragma once
// The decoder parent as its loader sees it: the decoder program, started (with posix_spawn, which
// copies none of our memory, and an environment of its own) by the loader's own thread on its
// first file, and asked on its control socket for a fresh child for each file. The children are
// ours: the loader kills and reaps them, and they end with the thread that started their parent.
// Each loader has a parent of its own, so that loaders on several threads never wait for one
// another's children. A parent that has gone (crashed, killed from outside) is started again.
#include "engine/image_io/decoder/error_relay.h"
#include "platform/core/child_process.h"

#include <cstdint>
#include <string>

namespace tl {

class DecoderParent {
public:
    explicit DecoderParent(std::string program);
    ~DecoderParent();
    DecoderParent(const DecoderParent&) = delete;
    DecoderParent& operator=(const DecoderParent&) = delete;

    // Starts the parent unless it runs; false, with the reason, when it cannot be started.
    bool ensureRunning(std::string& reason);
    // Ends it (its children are not touched: they are the loader's).
    void stop();
    // The control socket (EncodeFork with the child's socket, its error stream and the shared
    // block beside it; Forked back); -1 when none runs.
    int control() const { return control_; }
    // Passes on what the parent wrote on its error stream.
    void passOnErrors() { errors_.passOn(); }

    // The memory a child holds as data before it reads a file (the parent's, which it copies):
    // what its budget adds to.
    uint64_t baselineData() const { return baselineData_; }
    // The parent's process id; 0 when none runs.
    pid_t pid() const { return process_.pid(); }

private:
    std::string program_;
    ChildProcess process_;
    int control_ = -1;
    ErrorRelay errors_;
    uint64_t baselineData_ = 0;
};

} // namespace tl
