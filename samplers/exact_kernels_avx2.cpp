// The correctly rounded functions' array kernels, four lanes at a time: this file alone is
// compiled with -mavx2 -mfma, so call it only through the level table.  Empty elsewhere.
#include "exact_levels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "exact_kernels.h"

namespace prngcore_samplers::exact::avx2 {
PRNGCORE_EXACT_ARRAY_KERNELS(4)
}
#endif
