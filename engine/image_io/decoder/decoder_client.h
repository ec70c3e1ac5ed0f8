#pragma once
// Our side of the decoder program. The program is started on the first request (with
// posix_spawn, which copies none of our memory) and kept for every later one; requests go over
// a socket pair, pixels come back in one shared block mapped once on each side. It runs in a
// session of its own with no terminal: its standard input and output are /dev/null, and what it
// writes on its error stream comes through a pipe of ours and is passed on to our error stream
// as printable text, a bounded amount per program. Whenever
// something is amiss (the program crashed, did not answer by the deadline, or answered something
// that does not add up) it is killed, the request fails with the reason, and the next request
// starts a new program. One request is in flight at a time. Not for concurrent use.
#include "engine/image_io/readers/image_decode.h"
#include "platform/core/child_process.h"
#include "platform/core/shared_block.h"

#include <cstdint>
#include <string>

namespace tl {

class DecoderClient {
public:
    explicit DecoderClient(std::string program);
    ~DecoderClient();
    DecoderClient(const DecoderClient&) = delete;
    DecoderClient& operator=(const DecoderClient&) = delete;

    // Sends a request, starting the program first when none runs. False, with the reason, when
    // no program could be started or the request could not be sent.
    bool send(const std::string& extension, const std::string& path, std::string& reason);
    bool waiting() const { return waitingId_ != 0; }

    // Waits until the deadline (SteadyMs) for the answer to the request in flight. On success the
    // pixels, width x height x 4 bytes, are at `pixels` until the next send.
    DecodeResult receive(int64_t deadlineMs, const uint8_t*& pixels);

    // Forgets the request in flight: its answer is dropped when it has come, else the program is
    // killed (a decode cannot be interrupted).
    void abandon();

    // The program's process id, 0 when none runs.
    pid_t pid() const { return process_.pid(); }

    // What one program may put on our error stream; what it writes beyond that is dropped.
    static constexpr size_t kMaxErrorBytes = 16 * 1024;

private:
    bool ensureRunning(std::string& reason);
    // Kills the program, at once or when it has not ended by itself after graceMs; how it ended.
    std::string stop(int graceMs = 0);
    // Passes on what the program has written on its error stream so far, without waiting.
    void passOnErrors();

    std::string program_;
    ChildProcess process_;
    int socket_ = -1;
    int errors_ = -1;            // the read end of the program's error stream
    size_t errorBytes_ = 0;      // passed on from this program
    bool errorsCut_ = false;     // its further messages are dropped
    bool errorLineOpen_ = false; // what was passed on does not end a line
    SharedBlock block_;          // kept across programs: its pages stay ours
    uint32_t nextId_ = 1;
    uint32_t waitingId_ = 0;
    bool startedBefore_ = false; // later programs need not say again what the sandbox lacks here
};

} // namespace tl
