// The correctly rounded functions' array kernels, four lanes at a time, and their one-value
// forms with fused multiply-adds, for this level and the AVX-512 one: this file alone is
// compiled with -mavx2 -mfma, so call it only through the level table.  Empty elsewhere.
#include "kernel_table.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "map.h"
#include "kernels_atan.h"

namespace prngcore::exact::avx2 {
PRNGCORE_EXACT_ARRAY_KERNELS(4)
PRNGCORE_EXACT_ATAN_ARRAY_KERNELS(4)
PRNGCORE_EXACT_ONE_VALUE_KERNELS
PRNGCORE_EXACT_ATAN_ONE_VALUE_KERNELS
}
#endif
