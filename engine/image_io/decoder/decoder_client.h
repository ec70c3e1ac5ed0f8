#pragma once
// Our side of the decoder, for one loader: each file is decoded by a fresh child of the loader's
// decoder parent (decoder_parent.h), handed the file's descriptor and ended with the file. The
// next child is made while the current one decodes, so a load never waits for a start.
//
// A thread of the client's own sees each load through: it hands the child the file, sets the
// child's budget from what the file's header says (decode_budget.h) the moment the child reports
// it, and ends a child that crashed, went over its budget or its deadline, or answered something
// that does not add up, failing the load with the reason. Pixels come back in one shared block,
// kept across children, so loads of one size touch no fresh pages on our side. What a child
// writes on its error stream is passed on as printable text, a bounded amount per file.
//
// One load is in flight at a time. The calls are for one thread at a time.
#include "engine/image_io/decoder/decode_budget.h"
#include "engine/image_io/readers/image_decode.h"
#include "platform/core/child_process.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tl {

class DecoderClient {
public:
    // `program`: the decoder program whose parent makes the children.
    explicit DecoderClient(std::string program);
    ~DecoderClient();
    DecoderClient(const DecoderClient&) = delete;
    DecoderClient& operator=(const DecoderClient&) = delete;

    // Starts decoding the regular file open at `fd` (the client takes a copy of the descriptor),
    // named with `extension`, to be done by `deadlineMs` (SteadyMs). A load still in flight is
    // dropped first.
    void send(const std::string& extension, int fd, int64_t deadlineMs);
    bool waiting() const;

    // Waits for the load in flight. On success the pixels, width x height x 4 bytes, are at
    // `pixels` until the next send.
    DecodeResult receive(const uint8_t*& pixels);

    // Drops the load in flight: its child is ended unless it has answered.
    void abandon();

    // Waits until the child of the load in flight has reported what the file's header declares
    // (or the load has ended) and gives that; nothing when the load ended without it.
    std::optional<HeaderBound> waitForBound();

    // The child of the load in flight, else of the last load; 0 before any.
    pid_t pid() const;
    // The decoder parent that makes the children; 0 before the first load.
    pid_t parentPid() const;
    // What the last load's child used, and the budget it was given; after receive().
    ChildUsage lastUsage() const;
    DecodeBudget lastBudget() const;

    // What one file's child may put on our error stream; what it writes beyond that is dropped.
    static constexpr size_t kMaxErrorBytes = 16 * 1024;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tl
