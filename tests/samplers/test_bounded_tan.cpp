// bounded_tan within its proved bound of the correctly rounded tangent, over the angles the
// Poisson rejection takes (pi times a draw): random ones, and those beside each end of the
// reduction's ranges and beside the poles and zeros, where the reduction cancels.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include "bounded_tan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using prngcore_samplers::bounded_tan;
using prngcore_samplers::kBoundedTanError;

constexpr double kPi = 3.141592653589793;

// y is correctly rounded, within 2^-53 of tan x: so t may stray from y by the bound and that.
void expect_within_bound(double x)
{
    const double y = prngcore_tan(x), t = bounded_tan(x);
    if (y == 0.0) {
        EXPECT_EQ(t, 0.0) << "x = " << x;
        return;
    }
    EXPECT_LE(std::fabs(t / y - 1.0), kBoundedTanError + 0x1p-52) << std::hexfloat << "x = " << x;
}

TEST(BoundedTan, WithinItsBoundOnRandomDraws)
{
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    init_genrand64(4242, mt, &mti);
    for (int i = 0; i < 200000; ++i)
        expect_within_bound(kPi * genrand64_real1(mt, &mti));
}

TEST(BoundedTan, WithinItsBoundBesideRangeEndsPolesAndZeros)
{
    const double points[] = {
        0.0,    0x1p-52, 0.7853981633974483, 0.7854, 1.5707963267948966, 2.356194490192345,
        2.3562, kPi};
    for (double point : points) {
        double below = point, above = point;
        for (int step = 0; step < 2000; ++step) {
            if (below >= 0.0)
                expect_within_bound(below);
            if (above <= kPi)
                expect_within_bound(above);
            below = std::nextafter(below, -1.0);
            above = std::nextafter(above, 4.0);
        }
    }
}

// The draws 1/2 and 1 give the angles nearest the pole and nearest pi: tan of those angles
// are about 1.6e16 and -1.2e16, reached only through the reduction's second constant.
TEST(BoundedTan, AtTheDrawsNearestThePoleAndPi)
{
    expect_within_bound(kPi * 0.5);
    expect_within_bound(kPi * 1.0);
    EXPECT_GT(bounded_tan(kPi * 0.5), 1e16);
    EXPECT_LT(bounded_tan(kPi), -1e-16);
}

}  // namespace
