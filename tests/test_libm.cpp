// The normal sampler calls the GNU C library's sincos where it has it, and
// sin and cos elsewhere: on glibc the two give the same bits.
#include <prngcore/prngcore.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint64_t bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

TEST(Libm, SincosGivesExactlySinAndCosOnTheSamplersAngles)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "sincos is a GNU C library function";
#else
    constexpr double kTwoPi = 6.283185307179586;
    std::array<uint64_t, PRNGCORE_STATE_WORDS> mt;
    int mti;
    init_genrand64(20261222, mt.data(), &mti);
    std::vector<double> u(1 << 20);
    genrand64_real1n(mt.data(), &mti, u.data(), static_cast<long>(u.size()));
    // The ends of the interval and the quadrant boundaries too.
    for (double edge : {0.0, 0.25, 0.5, 0.75, 1.0})
        u.push_back(edge);
    long differ = 0;
    for (double v : u) {
        const double a = kTwoPi * v;
        double s, c;
        sincos(a, &s, &c);
        differ += bits(s) != bits(std::sin(a)) || bits(c) != bits(std::cos(a));
    }
    EXPECT_EQ(differ, 0) << "of " << u.size() << " angles";
#endif
}

}  // namespace
