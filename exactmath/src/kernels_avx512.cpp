// The correctly rounded functions' array kernels, eight lanes at a time: this file alone is
// compiled with -mavx512f -mfma, so call it only through the level table.  Empty elsewhere.
#include "kernel_table.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "map.h"
#include "kernels_atan.h"

namespace prngcore::exact::avx512 {
PRNGCORE_EXACT_ARRAY_KERNELS(8)
PRNGCORE_EXACT_ATAN_ARRAY_KERNELS(8)
}
#endif
