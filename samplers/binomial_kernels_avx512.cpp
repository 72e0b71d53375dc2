// BTRD's candidates' block kernel in lanes: this file alone is compiled for avx512, so call it only
// through the level table.  Empty elsewhere.
#include "binomial_kernels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "binomial_lanes.h"

namespace prngcore_samplers::avx512 {

extern const BinomialKernels binomial_kernels = {binomial_lanes::candidates<8>};

}  // namespace prngcore_samplers::avx512
#endif
