// The correctly rounded functions in portable code: arrays two lanes at a time, and one value
// at a time.  Built with the library's own flags; no Python, no state.
#include "map.h"
#include "kernel_table.h"
#include "kernels_atan.h"

namespace prngcore::exact::plain {

PRNGCORE_EXACT_ARRAY_KERNELS(2)

PRNGCORE_EXACT_ONE_VALUE_KERNELS

PRNGCORE_EXACT_ATAN_ARRAY_KERNELS(2)
PRNGCORE_EXACT_ATAN_ONE_VALUE_KERNELS

}  // namespace prngcore::exact::plain
