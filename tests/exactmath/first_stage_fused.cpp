// The first stages compiled with fused multiply-adds (-mavx2 -mfma, as the library's AVX2 and
// AVX-512 one-value kernels are): reached only through fused() (first_stage_plain.cpp), which
// checks the processor.
#include "first_stage_variants.h"

#include <exactmath/internal/exp_first.h>
#include <exactmath/internal/expm1_first.h>
#include <exactmath/internal/log1p_first.h>
#include <exactmath/internal/log_first.h>

static_assert(prngcore::exact::kFirstFused, "compile this file with fused multiply-adds");

namespace first_stage {

const Variant kFused = {
    "fused",
    [](double x, double &y) { bool d; y = prngcore::exact::log_first(x, d); return d; },
    [](double x, double &y) { bool d; y = prngcore::exact::exp_first(x, d); return d; },
    [](double x, double &y) { bool d; y = prngcore::exact::log1p_first(x, d); return d; },
    [](double x, double &y) { bool d; y = prngcore::exact::expm1_first(x, d); return d; },
};

}  // namespace first_stage
