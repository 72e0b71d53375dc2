// The table's `binomial`: inversion below n min(p, 1 - p) of 30, Hormann's BTRD from 10 up
// (internal/binomial.h), the setup once a fill; the C functions prngcore_binomial*.
#include "../internal/binomial.h"
#include "../internal/draws_ahead.h"
#include "../internal/fill.h"

#include <prngcore/samplers_discrete.h>

namespace {

using namespace prngcore::table;
namespace bin = prngcore_samplers::binomial;

// The table's n, a whole double (the layer's int64 nearest): as an int64, 2^63 and up its maximum.
int64_t count_of(double n) { return n < 0x1p63 ? static_cast<int64_t>(n) : INT64_MAX; }

// Supplies the 64-bit words from the generator's own state. It holds only the caller's pointers,
// so each call advances the caller's stream and nothing has to be written back afterwards.
struct CoreWords {
    uint64_t *mt;
    int *mti;
    uint64_t operator()() { return genrand64_int64(mt, mti); }
};

// Supplies the words from a caller's function instead, with the same call operator as CoreWords,
// so binomial_one runs one algorithm over either source. The context is handed back untouched on
// each call.
struct CallbackWords {
    uint64_t (*next)(void *);
    void *context;
    uint64_t operator()() { return next(context); }
};

// The range of p is tested in its accepting form and then negated, so that a NaN p, for which both
// comparisons are false, is refused as well. The ends p = 0 and p = 1 and the count n = 0 are
// accepted.
bool refused(int64_t n, double p) { return n < 0 || !(p >= 0.0 && p <= 1.0); }

// One value with its own setup. The caller must already hold a Guard, since the setup and the
// deviate both compute in floating point. Refused parameters give NaN before next is called, so
// the stream does not move.
template <class Next>
double binomial_one(int64_t n, double p, Next &next)
{
    if (refused(n, p))
        return __builtin_nan("");
    // The conversion of n is inexact above 2^53 and follows the rounding mode: 2^53 + 1 becomes
    // 2^53 under round to nearest, ties going to even.
    const bin::Setup s = bin::setup_of(static_cast<double>(n), p);
    return bin::deviate(s, next);
}

// Inversion traced for n = 10, p = 0.3, where n * q = 3: f_0 = 0.7^10, about 0.0282, r = 3/7, f_1
// = f_0 * r * 10, about 0.1211, so C_1 is about 0.1493 and u = 0.1 gives k = 1. For p = 0.7 the
// same u gives 10 - 1 = 9.
constexpr const char kDoc[] = R"(Draw samples from a binomial distribution.

With q = min(p, 1 - p) (p > 1/2 gives n minus the deviate of 1 - p),
and u = (x >> 11) * 2**-53 of each 64-bit draw x: n = 0, p = 0 and
p = 1 give 0, 0 and n without drawing. Below n * q = 30, inversion:
one draw u, and the least k with u < C_k, C_k = f_0 + ... + f_k summed
in order, f_0 = exp(n * log1p(-q)), f_k = f_(k-1) * (r * ((n + 1 - k) / k)),
r = q / (1 - q), over k <= n with f_k > 0 (a new draw should u reach
the last C_k). From n * q = 30 up, Hormann's (1993) BTRD, transformed
rejection with decomposition: one draw, a second where the first is
not in the triangle, the test v <= f(k) / f(m): within 15 of the
mode m products of f(i) / f(i - 1) = r * ((n + 1 - i) / i) taken
outward from m (below m, v * f(m) / f(k) <= 1), else exp of the
logarithm of the ratio from Stirling's series, each term bounded (its
tail from a table to k = 30, then four terms, within 1e-16), from the
start when refused. Each operation rounded to
nearest, log, log1p and exp correctly rounded. n above 2**53 is taken
as its nearest double, and the deviates there are whole doubles (so
multiples of their spacing, 512 near 2**62).

Parameters
----------
n : int or array_like of ints
    Parameter of the distribution, >= 0. Floats are also accepted,
    but they will be truncated to integers.
p : float or array_like of floats
    Parameter of the distribution, >= 0 and <=1.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``n`` and ``p`` are both scalars.
    Otherwise, ``np.broadcast(n, p).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized binomial distribution, where
    each sample is equal to the number of successes over the n trials.
)";

// NumPy checks p, then n.
int binomial_fault(const double *p) { return p[0] < 0.0 ? 1 : 0; }
// Messages are matched to the fault code counted from 1: binomial_fault's 1 is the first entry,
// and 0 means no fault.
constexpr const char *const kFaults[] = {"n < 0"};

// Declared ahead because the row's fill_at calls it, while its definition stands after the C
// functions.
void binomial_fill(int level, uint64_t *mt, int *mti, int64_t n, double p, double *x, long count);

consteval Sampler binomial_row()
{
    Sampler s{};
    s.name = "binomial";
    s.kind = Kind::per_value;
    // The functions below still deliver doubles; the values are whole numbers, which this field
    // marks for an int64 result.
    s.result = Result::int64;
    s.nparams = 2;
    s.params[0] = {"n", 10.0, Constraint::count, true};
    s.params[1] = {"p", 0.3, Constraint::probability, true};
    // The parameters arrive as doubles, so n passes through count_of, here and in both fills, to
    // keep the three entries on the same int64 count.
    s.single = [](uint64_t *mt, int *mti, const double *p) {
        return prngcore_binomial(mt, mti, count_of(p[0]), p[1]);
    };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_binomial_fill(mt, mti, count_of(p[0]), p[1], x, n);
    };
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    // binomial_fill expects a level that has already been checked, so the requested one goes
    // through prngcore_supported_level first.
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        binomial_fill(prngcore_supported_level(level), mt, mti, count_of(p[0]), p[1], x, n);
    };
    s.pieces = 1;
    s.fault = binomial_fault;
    s.faults = kFaults;
    return s;
}

}  // namespace

// Builds the setup anew on each call; for many values of one (n, p) the fill computes it once.
extern "C" double prngcore_binomial(uint64_t *mt, int *mti, int64_t n, double p)
{
    // Declared before any arithmetic and alive until the return value is computed, so setup and
    // deviate run in the same rounding mode.
    Guard nearest;
    CoreWords next{mt, mti};
    return binomial_one(n, p, next);
}

extern "C" double prngcore_binomial_of(uint64_t (*next)(void *context), void *context, int64_t n,
                                       double p)
{
    Guard nearest;
    CallbackWords words{next, context};
    return binomial_one(n, p, words);
}

namespace {

// The fill on a level the core's table has checked (BTRD's candidates in its lanes): the same
// values on every level.
void binomial_fill(int level, uint64_t *mt, int *mti, int64_t n, double p, double *x, long count)
{
    // Leaves before the setup and before any word is drawn; the table and buffer sizes below can
    // then rely on a positive count.
    if (count <= 0)
        return;
    Guard nearest;
    // Same answer as binomial_one, NaN in each place, with the generator's state left as it was.
    if (refused(n, p)) {
        for (long i = 0; i < count; ++i)
            x[i] = __builtin_nan("");
        return;
    }
    const bin::Setup s = bin::setup_of(static_cast<double>(n), p);
    // One value is certain here, as for n = 0, p = 0 or p = 1, so the array is filled without a
    // draw, as single calls would do.
    if (s.fixed) {
        for (long i = 0; i < count; ++i)
            x[i] = s.value;
        return;
    }
    // Inversion takes one word a value, a further one only when u reaches the last C_k, so the
    // word source is told to expect count words. The table is built once and shared by all values
    // of the fill.
    if (s.inversion) {
        const bin::InversionTable table(s);
        prngcore_samplers::WordsAhead next(mt, mti, count);
        for (long i = 0; i < count; ++i)
            x[i] = bin::deviate(s, next, &table, nullptr, nullptr);
    } else {
        // About 1.4 draws a value.
        const bin::NearTable near(s);
        // Not const, unlike near, since it is filled in as the fill proceeds. The prefill below
        // takes the smaller of 4 sd + 16 and count / 8: for npq = 100 that is 56 when count is
        // 1000 (125 allowed), but 25 when count is 200.
        bin::FarMemo far(s, count);
        // The k most candidates take (within 4 sd), at once where the fill is long enough to meet most.
        far.prefill(s, static_cast<long>(4.0 * __builtin_sqrt(s.npq)) + 16 < count / 8
                           ? static_cast<long>(4.0 * __builtin_sqrt(s.npq)) + 16
                           : count / 8);
        // The expected number of words is count + count / 2, a little over the average need: 1500
        // for 1000 values.
        bin::TriangleDraws next(level, mt, mti, s, count + count / 2, near, far);
        next.fill(x, count);
    }
}

}  // namespace

// Runs the common fill at the best level supported; since values do not depend on the level, this
// affects speed alone.
extern "C" void prngcore_binomial_fill(uint64_t *mt, int *mti, int64_t n, double p, double *x,
                                       long count)
{
    binomial_fill(prngcore_supported_level(prngcore::detail::kBestLevel), mt, mti, n, p, x, count);
}

PRNGCORE_SAMPLER_ROW(binomial) = binomial_row();
