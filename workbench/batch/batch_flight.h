#pragma once
// The pictures of a batch in flight on its workers, and all the workers and the window's thread
// say to each other: which picture a worker takes next, and when, within the memory the run may
// take; the relay that pictures whose steps depend on the pictures before them pass in basket
// order; how a Stop ends the run with whole pictures only; and each picture's report lines,
// handed to the window in basket order.
//
// Memory. Each worker is charged for what it holds: the picture in flight, else the buffers it
// keeps from its last one. A picture is taken, strictly in basket order, when the worker's
// charge for it fits in the run's memory beside the others; until it is read, a picture counts
// as much as the largest of the last pictures read (the run's first picture as the whole
// memory, so it is read alone). Once read, its charge becomes its need: a larger need waits,
// before any later picture is taken, until it fits or until the picture is the oldest in
// flight. A picture that alone needs more than the memory so runs once every picture before it
// is done, with no picture after it taken meanwhile.
//
// Stop. Once the run stops no picture is taken. A picture commits to its output just before it
// is written; after a Stop only a picture before one that has committed may commit, and every
// other picture in flight is dropped at its next step, unwritten. So the pictures done form an
// unbroken run from the basket's start: the report shows exactly them, and nothing else was
// written.
#include "workbench/state/parameters.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tl {

// The fields a stored step leaves behind for the next step to start from.
struct StepFields {
    ParameterFields params;
    PickFields pick;
};

// What one picture gave.
struct PictureOutcome {
    std::string lines;    // its lines of the report
    bool dropped = false; // after a Stop: nothing written, no lines
    // Where the shared random sequence stood once the picture passed the relay after drawing.
    std::optional<uint32_t> randomAfter;
};

class FlightControl {
public:
    // `start`: what the relay hands the first picture.
    FlightControl(size_t pictures, size_t workers, uint64_t memory, StepFields start);
    FlightControl(const FlightControl&) = delete;
    FlightControl& operator=(const FlightControl&) = delete;

    // ---- on worker w ----
    enum class Take {
        Picture, // `index` is the worker's next picture
        Shed,    // give back what the last picture left (then shed()) and ask again
        None,    // every picture is taken, or the run stops
    };
    // Waits until the next picture in basket order can be taken by worker w.
    Take takeNext(size_t w, size_t& index);
    // The worker has given back what it kept.
    void shed(size_t w);
    // Picture i, read, needs `need` bytes. False when it is dropped while it waits.
    bool settle(size_t w, size_t i, uint64_t need);
    // Waits until every picture before i has passed the relay, then hands picture i the fields
    // the last picture with steps left. False when picture i is dropped while it waits.
    bool awaitTurn(size_t i, StepFields& fields);
    // Picture i has done what needed the relay; `left`: the fields its steps left, when it ran
    // any (the next picture starts from them), else none. Passed once; finish() passes too.
    void pass(size_t i, const StepFields* left);
    // Picture i is about to write its output; false when it is to be dropped instead.
    bool commit(size_t i);
    // After a Stop: picture i is to be dropped at its next step.
    bool dropped(size_t i);
    // Picture i is done; its worker now keeps `kept` bytes of it.
    void finish(size_t w, size_t i, PictureOutcome outcome, uint64_t kept);

    // ---- on the window's thread ----
    // No picture is taken from now on, and the pictures after the last committed one are dropped.
    void stop();
    // Waits at most `milliseconds` for news: a picture done, or the run's end.
    void waitForNews(int milliseconds);
    // Appends to `lines` the lines of the pictures done since the last call that follow every
    // picture before them without a gap, and gives how many pictures are done so far in all.
    // `randomAfter` follows the last of them that drew from the random sequence.
    size_t deliver(std::string& lines, std::optional<uint32_t>& randomAfter);
    // Nothing is in flight, and nothing will be taken.
    bool finished();

    // The most pictures ever in flight at once (tests and the benchmark).
    size_t peakInFlight();

private:
    uint64_t estimateLocked() const;
    bool droppedLocked(size_t i) const;
    size_t oldestLocked();
    void passLocked(size_t i);
    bool endedLocked() const;

    // Everything is sized when the run starts, so that once a picture is taken nothing here can
    // fail for want of memory and leave it unfinished.
    std::mutex mutex_;
    std::condition_variable changed_;

    const size_t pictures_;
    const uint64_t memory_;
    size_t next_ = 0; // the next picture to take
    std::vector<uint64_t> charge_;
    uint64_t charged_ = 0; // the charges' sum
    std::vector<char> inFlight_;
    size_t inFlightCount_ = 0;
    size_t oldest_ = 0; // no picture before it is in flight
    size_t peak_ = 0;
    size_t growing_ = 0;           // pictures waiting for a larger charge: none is taken meanwhile
    std::vector<uint64_t> recent_; // the needs of the last pictures read, in a ring
    size_t readCount_ = 0;

    size_t turn_ = 0; // the first picture that has not passed the relay
    std::vector<char> passed_;
    StepFields carried_;

    bool stopping_ = false;
    std::optional<size_t> lastCommitted_;

    std::vector<std::optional<PictureOutcome>> done_; // those not delivered yet
    size_t delivered_ = 0;
};

} // namespace tl
