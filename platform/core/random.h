#pragma once
// The program's one pseudo-random generator: uniform single-precision numbers in [0, 1) made
// from 24 random bits, never 1.0. It starts from a fixed seed and is never reseeded by the
// engine, so each draw continues one sequence. Tests may script the numbers it returns. It is
// for one thread at a time: a batch hands it from picture to picture in basket order.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tl {

float sharedRandom();

// Restarts the sequence from a 24-bit seed.
void seedSharedRandom(uint32_t seed);
// Where the sequence stands: seedSharedRandom(sharedRandomState()) later continues from here.
uint32_t sharedRandomState();
// The next draws return these values in order, then the generator continues.
void scriptSharedRandom(std::vector<float> values);
// Number of scripted values not drawn yet.
std::size_t scriptedRandomLeft();

} // namespace tl
