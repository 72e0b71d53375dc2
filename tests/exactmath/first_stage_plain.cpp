// The first stages compiled with the tests' own flags (without fused multiply-adds on x86-64),
// and the choice of the fused ones where the processor has them.
#include "first_stage_variants.h"

#include <exactmath/internal/exp_first.h>
#include <exactmath/internal/expm1_first.h>
#include <exactmath/internal/log1p_first.h>
#include <exactmath/internal/log_first.h>

namespace first_stage {

const Variant kPlain = {
    "plain",
    [](double x, double &y) { bool d; y = prngcore::exact::log_first(x, d); return d; },
    [](double x, double &y) { bool d; y = prngcore::exact::exp_first(x, d); return d; },
    [](double x, double &y) { bool d; y = prngcore::exact::log1p_first(x, d); return d; },
    [](double x, double &y) { bool d; y = prngcore::exact::expm1_first(x, d); return d; },
};

const Variant *fused()
{
#if defined(PRNG_TEST_FUSED_FIRST_STAGE)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return &kFused;
#endif
    return nullptr;
}

}  // namespace first_stage
