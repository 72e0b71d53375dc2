// BTRD's candidates' block kernel in portable code, with the library's flags.
#include "binomial_kernels.h"


#include "binomial_lanes.h"

namespace prngcore_samplers::plain {

extern const BinomialKernels binomial_kernels = {binomial_lanes::candidates<2>};

}  // namespace prngcore_samplers::plain

