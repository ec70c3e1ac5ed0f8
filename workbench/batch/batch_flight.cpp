/*
 * Runs workers over an ordered list of pictures under a memory budget, guarded by one mutex and
 * one condition variable. `takeNext` hands out indices in order and charges each worker an
 * estimate. `settle` corrects that charge to the real need, waiting while it would not fit unless
 * the picture is the oldest in flight. `awaitTurn` and `pass` carry the step fields from picture
 * to picture in index order. `finish` stores each outcome, and `deliver` hands the outcomes out in
 * index order. After `stop`, every picture past the last committed one is dropped.
 */
#include "workbench/batch/batch_flight.h"

#include <algorithm>
#include <chrono>

namespace tl {

// There is at least one worker slot even for zero workers, so `charge_` and `recent_` are never
// empty.
FlightControl::FlightControl(size_t pictures, size_t workers, uint64_t memory, StepFields start)
    : pictures_(pictures), memory_(memory), charge_(std::max<size_t>(workers, 1), 0),
      inFlight_(pictures, 0), recent_(std::max<size_t>(workers, 1), 0), passed_(pictures, 0),
      carried_(std::move(start)), done_(pictures) {}

uint64_t FlightControl::estimateLocked() const {
    if (readCount_ == 0) return memory_; // nothing read yet: the first picture goes alone
    // The estimate is the largest need among the last reads, one slot per worker. Slots not yet
    // written count as 0.
    return *std::max_element(recent_.begin(), recent_.end());
}

bool FlightControl::droppedLocked(size_t i) const {
    // With the last commit at 4, a stop drops picture 5 but not picture 3. Before any commit,
    // every picture is dropped.
    return stopping_ && (!lastCommitted_ || i > *lastCommitted_);
}

size_t FlightControl::oldestLocked() {
    while (oldest_ < next_ && !inFlight_[oldest_]) ++oldest_;
    return oldest_;
}

bool FlightControl::endedLocked() const {
    // The run has ended when nothing is in flight and either a stop came or every picture has been
    // taken.
    return inFlightCount_ == 0 && (stopping_ || next_ == pictures_);
}

FlightControl::Take FlightControl::takeNext(size_t w, size_t& index) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_ || next_ == pictures_) return Take::None;
        // The worker is charged at least what it still holds from its last picture.
        const uint64_t want = std::max(estimateLocked(), charge_[w]);
        const uint64_t others = charged_ - charge_[w];
        // Too large for the memory with nothing in flight: the picture goes alone.
        if (growing_ == 0 &&
            ((others <= memory_ && want <= memory_ - others) || inFlightCount_ == 0)) {
            charged_ = others + want;
            charge_[w] = want;
            break;
        }
        if (charge_[w] > 0) return Take::Shed; // a worker that waits holds nothing
        changed_.wait(lock);
    }
    index = next_++;
    inFlight_[index] = 1;
    peak_ = std::max(peak_, ++inFlightCount_);
    return Take::Picture;
}

void FlightControl::shed(size_t w) {
    const std::lock_guard lock(mutex_);
    charged_ -= charge_[w];
    charge_[w] = 0;
    changed_.notify_all();
}

bool FlightControl::settle(size_t w, size_t i, uint64_t need) {
    std::unique_lock lock(mutex_);
    // A ring buffer: with 2 slots, the third read overwrites slot 0.
    recent_[readCount_++ % recent_.size()] = need;
    if (need > charge_[w]) {
        ++growing_;
        // The wait ends when the picture is dropped, when it is the oldest in flight, or when the
        // need fits. The oldest picture always goes on, so growers cannot all wait on each other.
        changed_.wait(lock, [&] {
            const uint64_t others = charged_ - charge_[w];
            return droppedLocked(i) || oldestLocked() == i ||
                   (others <= memory_ && need <= memory_ - others);
        });
        --growing_;
    }
    // `growing_` has changed, so blocked takers must check again.
    changed_.notify_all();
    if (droppedLocked(i)) return false;
    // The charge becomes the real need, which frees memory when the estimate was higher.
    charged_ = charged_ - charge_[w] + need;
    charge_[w] = need;
    return true;
}

bool FlightControl::awaitTurn(size_t i, StepFields& fields) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return droppedLocked(i) || turn_ == i; });
    if (droppedLocked(i)) return false;
    fields = carried_;
    return true;
}

void FlightControl::passLocked(size_t i) {
    if (passed_[i]) return;
    passed_[i] = 1;
    while (turn_ < pictures_ && passed_[turn_]) ++turn_;
    changed_.notify_all();
}

void FlightControl::pass(size_t i, const StepFields* left) {
    const std::lock_guard lock(mutex_);
    // Only the first pass of a picture may carry fields. `finish` passes none, so the earlier
    // fields go to the next picture.
    if (left && !passed_[i]) carried_ = *left;
    passLocked(i);
}

bool FlightControl::commit(size_t i) {
    const std::lock_guard lock(mutex_);
    if (droppedLocked(i)) return false;
    if (!lastCommitted_ || i > *lastCommitted_) lastCommitted_ = i;
    return true;
}

bool FlightControl::dropped(size_t i) {
    const std::lock_guard lock(mutex_);
    return droppedLocked(i);
}

void FlightControl::finish(size_t w, size_t i, PictureOutcome outcome, uint64_t kept) {
    const std::lock_guard lock(mutex_);
    // `kept` is clamped to the current charge, so `finish` never raises the total.
    kept = std::min(kept, charge_[w]);
    charged_ = charged_ - charge_[w] + kept;
    charge_[w] = kept;
    inFlight_[i] = 0;
    --inFlightCount_;
    passLocked(i);
    done_[i] = std::move(outcome);
    changed_.notify_all();
}

void FlightControl::stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

void FlightControl::waitForNews(int milliseconds) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        // Waits until the next outcome in order is ready and not dropped, or until the run ends,
        // or until the timeout.
        return (delivered_ < pictures_ && done_[delivered_] && !done_[delivered_]->dropped) ||
               endedLocked();
    });
}

size_t FlightControl::deliver(std::string& lines, std::optional<uint32_t>& randomAfter) {
    const std::lock_guard lock(mutex_);
    // Stops at the first missing or dropped outcome so lines stay in picture order. The last
    // `randomAfter` set wins, and each outcome is freed once delivered.
    for (; delivered_ < pictures_ && done_[delivered_] && !done_[delivered_]->dropped;
         ++delivered_) {
        PictureOutcome& o = *done_[delivered_];
        lines += o.lines;
        if (o.randomAfter) randomAfter = o.randomAfter;
        done_[delivered_].reset();
    }
    return delivered_;
}

bool FlightControl::finished() {
    const std::lock_guard lock(mutex_);
    return endedLocked();
}

size_t FlightControl::peakInFlight() {
    const std::lock_guard lock(mutex_);
    return peak_;
}

} // namespace tl
