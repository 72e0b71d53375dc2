// The Poisson direct method's run counter, a kernel for each instruction-set
// level.  Internal to the samplers; no Python.
#ifndef PRNGCORE_SAMPLERS_POISSON_RUNS_H
#define PRNGCORE_SAMPLERS_POISSON_RUNS_H

#include <cstdint>

namespace prngcore_samplers {

// The direct method over a series.  The draws of the current 312 words are
// tempered ahead into a buffer followed by zeros, so every run of the
// product ends inside the buffer (a product with 0 is not above any g) and
// no loop needs a bounds test.  A run that reaches the zeros crosses into the
// next regeneration: that one deviate is made again with single draws.
constexpr int kRunPad = 32;
constexpr int kRunChunk = 64;


// The deviate of a run starting at each of the positions [from, to): the
// number of its products that stay above g.  Sixteen starts at a time, as
// four vectors of four lanes, lane l multiplying in the draws from its own
// start on; every product is one the one-at-a-time loop forms, so the counts
// are exactly its deviates.  A product that has fallen to g stays there (the
// draws are at most 1 and rounding is monotonic), so the lanes whose runs
// have ended go on multiplying, without effect, until the last one ends.
// [from, to) is a whole number of groups of sixteen.
constexpr int kRunGroup = 16;

using RunsKernel = void (*)(const double *buf, int from, int to, double g, int16_t *em);

// The kernel of the best level at or below `level` that this processor has;
// every level gives the same counts.
RunsKernel direct_runs_kernel(int level);

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_POISSON_RUNS_H
