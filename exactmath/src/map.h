// The fast paths mapped over arrays, with the accurate path for the lanes they leave undecided,
// and the array kernels of one level (kernel_table.h), defined by each src/kernels_*.cpp, each
// compiled for its level: call those only through the level table.  A new function is its fast
// path in internal/, its evaluation in accurate.cpp, a case here, a row in kernel_table.h and
// its C function in exact_math.cpp.
#ifndef PRNGCORE_EXACT_SRC_MAP_H
#define PRNGCORE_EXACT_SRC_MAP_H

#include <exactmath/internal/accurate.h>
#include <exactmath/internal/exp_fast.h>
#include <exactmath/internal/exp_first.h>
#include <exactmath/internal/exp_lanes_first.h>
#include <exactmath/internal/expm1_fast.h>
#include <exactmath/internal/expm1_first.h>
#include <exactmath/internal/lanes.h>
#include <exactmath/internal/log1p_fast.h>
#include <exactmath/internal/log1p_first.h>
#include <exactmath/internal/log_fast.h>
#include <exactmath/internal/log_first.h>
#include <exactmath/internal/log_lanes_first.h>
#include <exactmath/internal/trig_fast.h>
#include <exactmath/internal/trig_first.h>
#include <exactmath/internal/trig_lanes_first.h>

namespace prngcore::exact {

// Evaluates elementary functions of doubles, over arrays or one value at a time, and settles each
// lane the vector code could not decide with a scalar evaluation. The enumerator is a template
// argument, so the choice of function is made at compile time. An array kernel goes through
// map_array, which cuts the array into steps for map_lanes; there the fast path fills a result and
// a mask, a retry stage may settle more lanes, and the accurate functions finish the rest. The
// one-value forms, except sincos1, try a scalar first stage and fall back to map_lanes with one
// lane.
enum class Function { log, exp, tan, sincos, sin, cos, log1p, expm1 };

// N vectors of W values from x to y (and c for sincos): the fast path, then the accurate one
// for the lanes it left undecided.  Reads all of x before it writes, so y may be x.
template <int W, Function F, int N = 1>
PRNGCORE_EXACT_INLINE void map_lanes(const double *x, double *y, double *c)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    // v keeps the arguments until the end, because the retry and the accurate functions work from
    // them again and not from the rejected results in out. out_c is zeroed because only the sincos
    // branch writes it; for the other functions it stays zero and is never stored.
    D v[N], out[N], out_c[N]{};
    // One mask for each vector, set by the fast path through its reference parameter: a nonzero
    // lane means that its result in out is final, a zero lane that it must be computed again.
    I decided[N];
    // The caller must provide N * W readable values at x: with W = 4 and N = 3, the loads cover
    // x[0] to x[11]. No count is checked here; map_array's loop bounds see to it.
    for (int k = 0; k < N; ++k)
        v[k] = load<D>(x + k * W);
    // Unrolled, or GCC may keep a loop over the vectors for the long kernels, which then run one
    // after the other through memory rather than side by side.
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        // F depends on the template, so only the chosen branch is instantiated and a kernel holds
        // no code for the other functions. The last else takes whatever is not named above it: an
        // enumerator added without a branch of its own here would compile as sincos.
        if constexpr (F == Function::log)
            out[k] = log_lanes<W>(v[k], decided[k]);
        else if constexpr (F == Function::exp)
            out[k] = exp_lanes<W>(v[k], decided[k]);
        else if constexpr (F == Function::tan)
            out[k] = tan_fast<W>(v[k], decided[k]);
        else if constexpr (F == Function::sin)
            out[k] = sin_fast<W>(v[k], decided[k]);
        else if constexpr (F == Function::cos)
            out[k] = cos_fast<W>(v[k], decided[k]);
        else if constexpr (F == Function::log1p)
            out[k] = log1p_fast<W>(v[k], decided[k]);
        else if constexpr (F == Function::expm1)
            out[k] = expm1_fast<W>(v[k], decided[k]);
        else
            sincos_lanes<W>(v[k], out[k], out_c[k], decided[k]);
    }
    // Undecided lanes are handled in a second pass, after the fast path has run on all N vectors,
    // so that the loop above has no data-dependent branch between vectors. Each vector is then
    // finished on its own: one with an undecided lane does not cause its neighbours to be
    // recomputed.
    for (int k = 0; k < N; ++k) {
        // The expected case: with every lane decided, out[k] is already final and the vector needs
        // neither the retry nor the lane loop.
        if (!any_undecided(decided[k])) [[likely]]
            continue;
        // Where kExpFirstStage holds for this width, exp_lanes has a second vector stage behind
        // it, tried before the scalar code. Where it does not hold, the block is discarded at
        // compile time and undecided lanes go straight to the accurate function.
        if constexpr (F == Function::exp && kExpFirstStage<W>) {
            // The returned vector replaces out[k] whole, so it has to carry the results of the
            // lanes already decided as well as the new ones; that is why the old results and the
            // mask are passed in. The mask is updated in place.
            out[k] = exp_lanes_retry<W>(v[k], out[k], decided[k]);
            // The mask is tested again because the retry may leave lanes open too; those fall
            // through to the lane loop below, which now sees the updated mask.
            if (!any_undecided(decided[k]))
                continue;
        }
        // The same arrangement for log, under its own constant. At four lanes that constant also
        // sets kVectorsAStep to 3, so a change to it alters the step of the array loop as well as
        // this path.
        if constexpr (F == Function::log && kLogFirstStage<W>) {
            out[k] = log_lanes_retry<W>(v[k], out[k], decided[k]);
            if (!any_undecided(decided[k]))
                continue;
        }
        // For sincos the retry works on both outputs at once. There is a single mask for the pair,
        // so a decided lane means that its sine and its cosine are both final.
        if constexpr (F == Function::sincos && kSinCosFirstStage<W>) {
            sincos_lanes_retry<W>(v[k], out[k], out_c[k], decided[k]);
            if (!any_undecided(decided[k]))
                continue;
        }
        // From here on the work is scalar, one call for each open lane, so the cost grows with the
        // number of undecided lanes and not with W.
        for (int l = 0; l < W; ++l) {
            // Lanes already settled must keep their value. With W = 4 and a mask of nonzero, 0,
            // nonzero, nonzero, only lane 1 is computed again and the other three stay as the
            // vector code left them.
            if (decided[k][l])
                continue;
            // The accurate result is taken as final: no mask is read after it. This chain must
            // list the same functions as the fast path's chain above, since here too the last else
            // is sincos.
            if constexpr (F == Function::log)
                out[k][l] = accurate_log(v[k][l]);
            else if constexpr (F == Function::exp)
                out[k][l] = accurate_exp(v[k][l]);
            else if constexpr (F == Function::tan)
                out[k][l] = accurate_tan(v[k][l]);
            else if constexpr (F == Function::sin)
                out[k][l] = accurate_sin(v[k][l]);
            else if constexpr (F == Function::cos)
                out[k][l] = accurate_cos(v[k][l]);
            else if constexpr (F == Function::log1p)
                out[k][l] = accurate_log1p(v[k][l]);
            else if constexpr (F == Function::expm1)
                out[k][l] = accurate_expm1(v[k][l]);
            else {
                // The shared mask does not tell which of the two results was in doubt, so both are
                // replaced, each by its own call on the original argument.
                out[k][l] = accurate_sin(v[k][l]);
                out_c[k][l] = accurate_cos(v[k][l]);
            }
        }
    }
    // Nothing is written until all N vectors are finished, which is what allows the output to be
    // the input array. For sincos the same holds for c, as v already holds the arguments.
    for (int k = 0; k < N; ++k) {
        // The cosines are stored only when F is sincos; for the other functions c may be null and
        // is not touched. For sincos c is used without a test, so it must point to N * W writable
        // values.
        store(y + k * W, out[k]);
        if constexpr (F == Function::sincos)
            store(c + k * W, out_c[k]);
    }
}

// Vectors a step.  The vector levels are compiled to schedule instructions before register
// allocation, which interleaves independent chains: two vectors of log or exp a step run in
// about the time of one, their chains being long and their registers few; two of sin and cos or
// tan would spill, but for sincos's shorter first stage (trig_lanes_first.h); log's first stage
// on AVX2 runs best three a step.
template <int W, Function F>
constexpr int kVectorsAStep = F == Function::log && W == 4 && kLogFirstStage<W> ? 3
                              : W >= 4 && (F == Function::log || F == Function::exp ||
                                           F == Function::log1p ||
                                           (F == Function::expm1 && W == 4) ||
                                           (F == Function::sincos && kSinCosFirstStage<W>))
                                  ? 2
                                  : 1;

// n values, N W lanes at a time, then W; the last few through a padded copy.
template <int W, Function F>
PRNGCORE_EXACT_INLINE void map_array(const double *x, double *y, double *c, long n)
{
    // Values consumed by one pass of the main loop. For log at W = 4 with its first stage this is
    // 3 * 4 = 12; for expm1 at W = 8 it is 1 * 8 = 8; at W = 2 it is 2 for every function.
    constexpr int kStep = kVectorsAStep<W, F> * W;
    // i runs on through the three parts below and counts the values done. For n = 31 with W = 4
    // and a step of 12, the main loop stops at 24, the single vectors at 28, and three values are
    // left. With n zero or negative no part runs. y may be x itself, but not start a little after
    // it: the stores of one step would then overwrite arguments of the next.
    long i = 0;
    for (; i + kStep <= n; i += kStep)
        map_lanes<W, F, kVectorsAStep<W, F>>(x + i, y + i, c ? c + i : nullptr);
    // Fewer than kStep values remain here, so this runs at most twice, when the step is three
    // vectors, and not at all when the step is already one vector.
    for (; i + W <= n; i += W)
        map_lanes<W, F>(x + i, y + i, c ? c + i : nullptr);
    // Between 1 and W - 1 values are left. Loading a full vector straight from x + i would read
    // past the end of the array, and storing one would write past the end of y.
    if (i < n) {
        // out_c is always passed, even when c is null, because sincos stores its cosines without a
        // test. For the other functions it stays uninitialized, which does no harm as long as c is
        // null for them, as the kernels below pass it.
        double in[W], out[W], out_c[W];
        // The spare lanes get 1.0, an argument in the domain of all the functions here, so that no
        // lane holds an indeterminate value. With n = 31, i = 28 and W = 4, in becomes x[28],
        // x[29], x[30], 1.0.
        for (int l = 0; l < W; ++l)
            in[l] = i + l < n ? x[i + l] : 1.0;
        // The tail takes the same route as a full vector, including the retry and the accurate
        // path, so it needs no scalar loop of its own.
        map_lanes<W, F>(in, out, out_c);
        // Only the n - i real results are copied back; those of the padding are dropped and
        // nothing at or beyond y[n] is written.
        for (int l = 0; i + l < n; ++l) {
            // Writing here is fine when y is x, since the remaining arguments were copied to in
            // beforehand. Whether there are cosines to copy is decided at run time by c, not by F
            // as in map_lanes.
            y[i + l] = out[l];
            if (c)
                c[i + l] = out_c[l];
        }
    }
}

// The array kernels of one level, defined in its source file by this, in a namespace named
// for the level.
#define PRNGCORE_EXACT_ARRAY_KERNELS(W)                                                      \
    void log_n(const double *x, double *y, long n)                                         \
    {                                                                                      \
        map_array<W, Function::log>(x, y, nullptr, n);                                     \
    }                                                                                      \
    void exp_n(const double *x, double *y, long n)                                         \
    {                                                                                      \
        map_array<W, Function::exp>(x, y, nullptr, n);                                     \
    }                                                                                      \
    void tan_n(const double *x, double *y, long n)                                         \
    {                                                                                      \
        map_array<W, Function::tan>(x, y, nullptr, n);                                     \
    }                                                                                      \
    void sincos_n(const double *x, double *s, double *c, long n)                           \
    {                                                                                      \
        map_array<W, Function::sincos>(x, s, c, n);                                        \
    }                                                                                      \
    void log1p_n(const double *x, double *y, long n)                                       \
    {                                                                                      \
        map_array<W, Function::log1p>(x, y, nullptr, n);                                   \
    }                                                                                      \
    void expm1_n(const double *x, double *y, long n)                                       \
    {                                                                                      \
        map_array<W, Function::expm1>(x, y, nullptr, n);                                   \
    }

// The one-value forms of one level, defined in its source file by this: one lane, with the
// fused multiply-adds of the level's flags where it has them; log, exp, log1p, expm1, sin, cos
// and tan try their first stage in doubles (*_first.h) and take the lanes' path, out of line,
// where it does not decide.
#define PRNGCORE_EXACT_ONE_VALUE_KERNELS                                                     \
    [[gnu::noinline]] static double log1_rest(double x)                                   \
    {                                                                                      \
        double y;                                                                          \
        map_lanes<1, Function::log>(&x, &y, nullptr);                                      \
        return y;                                                                          \
    }                                                                                      \
    double log1(double x)                                                                  \
    {                                                                                      \
        bool decided;                                                                      \
        const double first = log_first(x, decided);                                        \
        if (decided) [[likely]]                                                            \
            return first;                                                                  \
        return log1_rest(x);                                                              \
    }                                                                                      \
    [[gnu::noinline]] static double exp1_rest(double x)                                   \
    {                                                                                      \
        double y;                                                                          \
        map_lanes<1, Function::exp>(&x, &y, nullptr);                                      \
        return y;                                                                          \
    }                                                                                      \
    double exp1(double x)                                                                  \
    {                                                                                      \
        bool decided;                                                                      \
        const double first = exp_first(x, decided);                                        \
        if (decided) [[likely]]                                                            \
            return first;                                                                  \
        return exp1_rest(x);                                                              \
    }                                                                                      \
    [[gnu::noinline]] static double tan1_rest(double x)                                    \
    {                                                                                      \
        double y;                                                                          \
        map_lanes<1, Function::tan>(&x, &y, nullptr);                                      \
        return y;                                                                          \
    }                                                                                      \
    double tan1(double x)                                                                  \
    {                                                                                      \
        double y;                                                                          \
        return tan_first(x, y) ? y : tan1_rest(x);                                         \
    }                                                                                      \
    double sincos1(double x, double *c)                                                    \
    {                                                                                      \
        double s;                                                                          \
        map_lanes<1, Function::sincos>(&x, &s, c);                                         \
        return s;                                                                          \
    }                                                                                      \
    [[gnu::noinline]] static double sin1_rest(double x)                                    \
    {                                                                                      \
        double y;                                                                          \
        map_lanes<1, Function::sin>(&x, &y, nullptr);                                      \
        return y;                                                                          \
    }                                                                                      \
    double sin1(double x)                                                                  \
    {                                                                                      \
        double y;                                                                          \
        return sin_first(x, y) ? y : sin1_rest(x);                                         \
    }                                                                                      \
    [[gnu::noinline]] static double cos1_rest(double x)                                    \
    {                                                                                      \
        double y;                                                                          \
        map_lanes<1, Function::cos>(&x, &y, nullptr);                                      \
        return y;                                                                          \
    }                                                                                      \
    double cos1(double x)                                                                  \
    {                                                                                      \
        double y;                                                                          \
        return cos_first(x, y) ? y : cos1_rest(x);                                         \
    }                                                                                      \
    [[gnu::noinline]] static double log1p1_rest(double x)                                 \
    {                                                                                      \
        double y;                                                                          \
        map_lanes<1, Function::log1p>(&x, &y, nullptr);                                    \
        return y;                                                                          \
    }                                                                                      \
    double log1p1(double x)                                                                \
    {                                                                                      \
        bool decided;                                                                      \
        const double first = log1p_first(x, decided);                                      \
        if (decided) [[likely]]                                                            \
            return first;                                                                  \
        return log1p1_rest(x);                                                            \
    }                                                                                      \
    [[gnu::noinline]] static double expm11_rest(double x)                                 \
    {                                                                                      \
        double y;                                                                          \
        map_lanes<1, Function::expm1>(&x, &y, nullptr);                                    \
        return y;                                                                          \
    }                                                                                      \
    double expm11(double x)                                                                \
    {                                                                                      \
        bool decided;                                                                      \
        const double first = expm1_first(x, decided);                                      \
        if (decided) [[likely]]                                                            \
            return first;                                                                  \
        return expm11_rest(x);                                                            \
    }

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_SRC_MAP_H
