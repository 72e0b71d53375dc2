// Standard normal pairs by the Box-Muller method over the core's pair
// fill.  No Python; no state of its own.
#include <prngcore/samplers.h>

#include <prngcore/prngcore.h>

#include <cmath>
#include <cstdint>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "the samplers on 32-bit x86 need -msse2 -mfpmath=sse: x87 arithmetic rounds twice"
#endif

namespace {

// Box-Muller in place on one block: x holds the radius draws and y the
// angle draws.  The C library's sincos takes one of about a dozen paths by
// the size of its argument and its quadrant; calling it on a block's angles
// grouped by size keeps its branches predicted and roughly halves its cost.
// Each result is a function of its own argument, so the order of the calls
// changes no value.
constexpr int kNormalBlock = 512;
constexpr double kTwoPi = 6.283185307179586;
// Groups of angles of equal width: an angle draw on [0, 1] times this is its
// group, 1 itself making a group of its own.
constexpr int kAngleGroups = 64;

// The GNU C library's sincos gives exactly its sin and cos, in one call;
// other C libraries need not have it.
inline void sine_cosine(double a, double &s, double &c)
{
#if defined(__GLIBC__) && !defined(PRNGCORE_PORTABLE)
    sincos(a, &s, &c);
#else
    s = std::sin(a);
    c = std::cos(a);
#endif
}

void box_muller_block(double *x, double *y, int m)
{
    uint8_t group[kNormalBlock];
    uint16_t order[kNormalBlock];
    int start[kAngleGroups + 2] = {};
    for (int i = 0; i < m; ++i) {
        x[i] = std::sqrt(-2.0 * std::log(x[i]));
        group[i] = static_cast<uint8_t>(y[i] * kAngleGroups);
        ++start[group[i] + 1];
    }
    for (int k = 0; k <= kAngleGroups; ++k)
        start[k + 1] += start[k];
    for (int i = 0; i < m; ++i)
        order[start[group[i]]++] = static_cast<uint16_t>(i);

    for (int j = 0; j < m; ++j) {
        const int i = order[j];
        double s, c;
        sine_cosine(kTwoPi * y[i], s, c);
        const double u = x[i];
        x[i] = u * c;
        y[i] = u * s;
    }
}


}  // namespace

extern "C" {

void prngcore_normal_pairs(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    // The radius draws (2i) land in x and the angle draws (2i + 1) in y.
    genrand64_real1n_pairs(mt, mti, x, y, n);
    for (long b = 0; b < n; b += kNormalBlock)
        box_muller_block(x + b, y + b,
                         n - b < kNormalBlock ? static_cast<int>(n - b) : kNormalBlock);
}

}  // extern "C"
