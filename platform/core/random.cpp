/*
 * Keeps one process-wide generator that hands out scripted values first, while any remain, without
 * advancing its state; after that it steps a 24-bit linear congruential sequence.
 */
#include "platform/core/random.h"

#include <deque>

namespace tl {
namespace {

constexpr uint32_t kDefaultSeed = 0x50000;

struct Generator {
    uint32_t state = kDefaultSeed;
    std::deque<float> script;
};

Generator& gen() {
    static Generator g;
    return g;
}

} // namespace

float sharedRandom() {
    Generator& g = gen();
    if (!g.script.empty()) {
        const float v = g.script.front();
        g.script.pop_front();
        return v;
    }
    // A full-period 24-bit linear congruential step.
    g.state = (g.state * 1140671485u + 12820163u) & 0xFFFFFFu;
    // Each 24-bit state is exact in a float, so dividing by 2^24 gives at most 16777215/16777216,
    // never 1.0.
    return float(g.state) / 16777216.0f;
}

void seedSharedRandom(uint32_t seed) {
    gen().state = seed & 0xFFFFFFu;
}

uint32_t sharedRandomState() {
    return gen().state;
}

void scriptSharedRandom(std::vector<float> values) {
    gen().script.assign(values.begin(), values.end());
}

std::size_t scriptedRandomLeft() {
    return gen().script.size();
}

} // namespace tl
