// The one-value first stages (exactmath/internal/*_first.h) as the tests call them directly:
// compiled plain in first_stage_plain.cpp and with fused multiply-adds in first_stage_fused.cpp.
#ifndef PRNGCORE_TESTS_EXACTMATH_FIRST_STAGE_VARIANTS_H
#define PRNGCORE_TESTS_EXACTMATH_FIRST_STAGE_VARIANTS_H

namespace first_stage {

// Each returns whether its stage decided x, and its result in y when it did.
struct Variant {
    const char *name;
    bool (*log)(double x, double &y);
    bool (*exp)(double x, double &y);
    bool (*log1p)(double x, double &y);
    bool (*expm1)(double x, double &y);
};

extern const Variant kPlain;
// Only where the build defines PRNG_TEST_FUSED_FIRST_STAGE; call through fused().
extern const Variant kFused;
// Null where this build or processor has no fused variant.
const Variant *fused();

}  // namespace first_stage

#endif  // PRNGCORE_TESTS_EXACTMATH_FIRST_STAGE_VARIANTS_H
