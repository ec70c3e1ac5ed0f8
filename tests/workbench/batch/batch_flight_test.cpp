// The flight control's rules one call at a time: the order and the memory pictures are taken
// in, the relay, what a Stop keeps, and the lines handed on in basket order. A call that must
// wait runs on a thread of its own; it is seen still waiting, then seen to return once what it
// waits for has happened.
#include "workbench/batch/batch_flight.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tl {
namespace {

using namespace std::chrono_literals;
using Take = FlightControl::Take;

// A call made on another thread.
template <class T> class Pending {
public:
    template <class Fn> explicit Pending(Fn fn) : result_(std::async(std::launch::async, fn)) {}
    bool waiting() { return result_.wait_for(50ms) == std::future_status::timeout; }
    T get() { return result_.get(); }

private:
    std::future<T> result_;
};

PictureOutcome lines(std::string text) {
    PictureOutcome o;
    o.lines = std::move(text);
    return o;
}

TEST(FlightControl, ThePicturesAreTakenInOrderWithinTheMemory) {
    FlightControl flight(3, 2, 100, StepFields{});
    size_t i = 9;
    // Nothing read yet: the first picture takes the whole memory.
    ASSERT_EQ(flight.takeNext(0, i), Take::Picture);
    EXPECT_EQ(i, 0u);
    Pending<size_t> second([&] {
        size_t k = 9;
        EXPECT_EQ(flight.takeNext(1, k), Take::Picture);
        return k;
    });
    EXPECT_TRUE(second.waiting());
    // Read: 30 bytes. The next picture counts as much, and fits beside it.
    ASSERT_TRUE(flight.settle(0, 0, 30));
    EXPECT_EQ(second.get(), 1u);

    // Picture 1 needs more than all the memory: it waits, and nothing is taken meanwhile, until
    // every picture before it is done.
    Pending<bool> large([&] { return flight.settle(1, 1, 150); });
    EXPECT_TRUE(large.waiting());
    flight.finish(0, 0, lines("a"), 30);
    EXPECT_EQ(flight.takeNext(0, i), Take::Shed); // a worker that waits holds nothing
    flight.shed(0);
    EXPECT_TRUE(large.get());
    Pending<size_t> third([&] {
        size_t k = 9;
        EXPECT_EQ(flight.takeNext(0, k), Take::Picture);
        return k;
    });
    EXPECT_TRUE(third.waiting()); // it has the memory to itself
    flight.finish(1, 1, lines("b"), 0);
    EXPECT_EQ(third.get(), 2u);
    flight.finish(0, 2, lines("c"), 0);
    EXPECT_EQ(flight.takeNext(1, i), Take::None);
    EXPECT_TRUE(flight.finished());
    EXPECT_EQ(flight.peakInFlight(), 2u);
}

TEST(FlightControl, LinesAreHandedOnOnceEveryPictureBeforeThemIsDone) {
    FlightControl flight(3, 3, 1000, StepFields{});
    size_t i = 0;
    ASSERT_EQ(flight.takeNext(0, i), Take::Picture);
    ASSERT_TRUE(flight.settle(0, 0, 1));
    ASSERT_EQ(flight.takeNext(1, i), Take::Picture);
    ASSERT_EQ(flight.takeNext(2, i), Take::Picture);
    std::string shown;
    std::optional<uint32_t> random;
    flight.finish(2, 2, lines("C"), 0);
    flight.finish(1, 1, lines("B"), 0);
    EXPECT_EQ(flight.deliver(shown, random), 0u);
    EXPECT_EQ(shown, "");
    PictureOutcome first = lines("A");
    first.randomAfter = 77;
    flight.finish(0, 0, std::move(first), 0);
    EXPECT_EQ(flight.deliver(shown, random), 3u);
    EXPECT_EQ(shown, "ABC");
    EXPECT_EQ(random, 77u);
}

TEST(FlightControl, TheRelayGoesInBasketOrderAndHandsOnTheFieldsOfThePictureWithSteps) {
    StepFields start;
    start.params.Params = {1, 2, 3};
    FlightControl flight(3, 3, 1000, start);
    size_t i = 0;
    for (size_t w = 0; w < 3; ++w) {
        ASSERT_EQ(flight.takeNext(w, i), Take::Picture);
        if (w == 0) {
            ASSERT_TRUE(flight.settle(0, 0, 1));
        }
    }
    Pending<std::array<int32_t, 3>> third([&] {
        StepFields f;
        EXPECT_TRUE(flight.awaitTurn(2, f));
        return f.params.Params;
    });
    StepFields f;
    ASSERT_TRUE(flight.awaitTurn(0, f));
    EXPECT_EQ(f.params.Params, (std::array<int32_t, 3>{1, 2, 3}));
    f.params.Params = {4, 5, 6};
    flight.pass(0, &f);
    EXPECT_TRUE(third.waiting());      // picture 1 has not passed
    flight.finish(1, 1, lines(""), 0); // read nothing: it passes and leaves the fields
    EXPECT_EQ(third.get(), (std::array<int32_t, 3>{4, 5, 6}));
}

TEST(FlightControl, AStopKeepsThePicturesUpToTheLastThatBeganItsFile) {
    FlightControl flight(6, 4, 1000, StepFields{});
    size_t i = 0;
    for (size_t w = 0; w < 4; ++w) {
        ASSERT_EQ(flight.takeNext(w, i), Take::Picture);
        if (w == 0) {
            ASSERT_TRUE(flight.settle(0, 0, 1));
        }
    }
    ASSERT_TRUE(flight.commit(2));
    // A picture after the stop waits for its turn: it is dropped at once.
    Pending<bool> waitingAtTheRelay([&] {
        StepFields f;
        return flight.awaitTurn(3, f);
    });
    EXPECT_TRUE(waitingAtTheRelay.waiting());
    flight.stop();
    EXPECT_FALSE(waitingAtTheRelay.get());
    // Pictures 0 and 1 come before one that began its file: they finish and write theirs.
    EXPECT_FALSE(flight.dropped(0));
    EXPECT_FALSE(flight.dropped(1));
    EXPECT_TRUE(flight.commit(1));
    EXPECT_TRUE(flight.dropped(3));
    EXPECT_FALSE(flight.commit(3));
    EXPECT_EQ(flight.takeNext(0, i), Take::None);
    EXPECT_FALSE(flight.finished());
    PictureOutcome dropped;
    dropped.dropped = true;
    flight.finish(3, 3, dropped, 0);
    flight.finish(2, 2, lines("C"), 0);
    flight.finish(1, 1, lines("B"), 0);
    flight.finish(0, 0, lines("A"), 0);
    EXPECT_TRUE(flight.finished());
    std::string shown;
    std::optional<uint32_t> random;
    EXPECT_EQ(flight.deliver(shown, random), 3u);
    EXPECT_EQ(shown, "ABC");

    // Stopped before any picture began its file: all of them are dropped.
    FlightControl early(2, 2, 1000, StepFields{});
    ASSERT_EQ(early.takeNext(0, i), Take::Picture);
    early.stop();
    EXPECT_TRUE(early.dropped(0));
    EXPECT_FALSE(early.commit(0));
    EXPECT_FALSE(early.settle(0, 0, 5000)); // not kept waiting for memory either
}

} // namespace
} // namespace tl
