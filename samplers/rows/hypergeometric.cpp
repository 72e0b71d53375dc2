// The table's `hypergeometric`: inversion for small means, Stadlober's ratio of uniforms above
// (internal/counting.h); the C functions prngcore_hypergeometric*.
#include "../internal/counting_blocks.h"
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;
namespace counting = prngcore::counting;

// With the defaults 20, 30 and 15: N = 50, m = min(15, 35) = 15, g = 20 and the mean is 15 * 20 /
// 50 = 6, below 12, so inversion runs, with P(0) a product of 15 factors. With 100, 100 and 50 the
// mean is 25 and the ratio of uniforms takes over.
constexpr const char kDoc[] = R"(Draw samples from a Hypergeometric distribution.

The count of good items among `nsample` drawn without replacement from
`ngood` good and `nbad` bad ones; the draws vary from value to value.
Each unit below is (x >> 11) * 2**-53 of one 64-bit draw x. With
N = ngood + nbad, the count K of the minority colour (g of them, b the
others) among m = min(nsample, N - nsample) items is drawn and mapped
back; m = 0 or g = 0 draws nothing. For a mean m g / N of K below 12:
inversion from 0 up, one draw u = unit, k the first with u below
P(0) + ... + P(k) (u less each term in turn), P(0) the product of
(b - i) / (N - i) over i < m or of (N - m - i) / (N - i) over i < g,
whichever is shorter, up to 64 factors (else exp of log-factorial steps),
then P(k + 1) = P(k) (g - k)(m - k) / ((k + 1)(b - m + k + 1)). Else
Stadlober's (1989) ratio of uniforms, two draws a candidate: u = 1 - unit,
v = unit - 1/2, k = floor(mean + 1/2 + s v / u) with s = 2 sqrt(2/e)
sqrt(var + 1/2) + 3 - 2 sqrt(3/e), taken when k <= min(m, g) and, within
24 of the mode, u**2 <= P(k) / P(mode) as the product of the pmf's
ratios; farther, 2 log(u) <= log(P(k) / P(mode)), the log-factorials
from a table below 65 and Stirling's series (to z**-5) above, as
differences from the mode's free of cancellation: for the four factorials
of the denominator at the mode, z_i = x_i + 1, w_i = z_i -+ d (d = k - mode),
(w_i - 1/2) log1p(y_i) with y_i = (-+d) * (1 / z_i), log1p by its series to
y**8 where |y_i| <= 2**-8, plus d log((z_0 z_3) / (z_1 z_2)) and Stirling's
corrections (about 25 |k - mode| 2**-53 absolute in the exponent).

Parameters
----------
ngood : int or array_like of ints
    Number of ways to make a good selection.  Must be nonnegative and
    less than 10**9.
nbad : int or array_like of ints
    Number of ways to make a bad selection.  Must be nonnegative and
    less than 10**9.
nsample : int or array_like of ints
    Number of items sampled.  Must be nonnegative and less than
    ``ngood + nbad``.
size : int or tuple of ints, optional
    Output shape.  If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn.  If size is ``None`` (default),
    a single value is returned if `ngood`, `nbad`, and `nsample`
    are all scalars.  Otherwise, ``np.broadcast(ngood, nbad, nsample).size``
    samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized hypergeometric distribution. Each
    sample is the number of good items within a randomly selected subset of
    size `nsample` taken from a set of `ngood` good items and `nbad` bad items.
)";

// NumPy's checks in its order.
constexpr const char *kFaults[] = {"both ngood and nbad must be less than 1000000000",
                                   "ngood + nbad < nsample", "ngood < 0", "nbad < 0", "nsample < 0"};

// Returns the position, counted from 1, of the message in kFaults, or 0 for none. The first
// failing test decides: (-1, 5, 10) gives 2, since 4 < 10, while (-1, 5, 2) gives 3.
int hypergeometric_fault(const double *p)
{
    // Written as a negated conjunction so that a NaN ngood or nbad fails here too.
    if (!(p[0] < 1e9 && p[1] < 1e9))
        return 1;
    // Whole counts below 1e9 add exactly in double, so this comparison has no rounding error.
    if (p[0] + p[1] < p[2])
        return 2;
    return p[0] < 0 ? 3 : p[1] < 0 ? 4 : p[2] < 0 ? 5 : 0;
}

// Tests that both counts are non-negative before subtracting, so 2^31 - bad cannot overflow, and
// good + bad is at most 2^31 when nsample is compared with it. This bound on the total is wider
// than the row's limit of 1e9 for each count: 1.5e9 good and 5e8 bad pass here. Drawing all the
// items is allowed.
bool taken(int64_t good, int64_t bad, int64_t nsample)
{
    return good >= 0 && bad >= 0 && good <= (int64_t{1} << 31) - bad && nsample >= 0 &&
           nsample <= good + bad;
}

// Converting a NaN to an integer is undefined, so it becomes -1, which taken refuses. A NaN
// nsample needs this, because hypergeometric_fault's comparisons let it through. Fractions are cut
// toward zero.
int64_t whole(double v) { return v == v ? static_cast<int64_t>(v) : -1; }

// The way back to double is exact, as counts are at most 2^31; a refusal arrives as -1.0.
double row_single(uint64_t *mt, int *mti, const double *p)
{
    return static_cast<double>(prngcore_hypergeometric(mt, mti, whole(p[0]), whole(p[1]), whole(p[2])));
}

// Serves both fill and fill_at. It repeats the steps of prngcore_hypergeometric_fill for an array
// of doubles, which saves a temporary int64 array.
void row_fill(uint64_t *mt, int *mti, const double *p, double *x, long n)
{
    const int64_t good = whole(p[0]), bad = whole(p[1]), nsample = whole(p[2]);
    // Marks each place with -1.0, the value row_single would give, and draws nothing.
    if (!taken(good, bad, nsample)) {
        for (long i = 0; i < n; ++i)
            x[i] = -1.0;
        return;
    }
    // Must precede the setup, whose floating-point results are used for the whole fill.
    Guard nearest;
    const counting::Hypergeometric h = counting::hypergeometric_setup(good, bad, nsample);
    counting::hypergeometric_fill_any(mt, mti, h, x, n);
}

consteval Sampler hypergeometric_row()
{
    Sampler s{};
    s.name = "hypergeometric";
    s.kind = Kind::per_value;
    s.result = Result::int64;
    s.nparams = 3;
    // No limit is set per parameter, since the conditions join several of them and must be tested
    // in a given order; hypergeometric_fault does that.
    s.params[0] = {"ngood", 20.0, Constraint::any, true, true};
    s.params[1] = {"nbad", 30.0, Constraint::any, true, true};
    s.params[2] = {"nsample", 15.0, Constraint::any, true, true};
    s.single = row_single;
    s.fill = row_fill;
    // The count of draws varies: none when the outcome is certain, one for inversion, two for each
    // candidate of the ratio of uniforms. Hence 0 over 1 rather than a rate.
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        row_fill(mt, mti, p, x, n);  // scalar code alone: every level's values
    };
    s.pieces = 1;
    // These two fields belong together: a code added to the function needs its message at the same
    // place in the list.
    s.fault = hypergeometric_fault;
    s.faults = kFaults;
    return s;
}

}  // namespace

// Returns -1, which no count can be, for parameters that taken refuses, and leaves the generator
// untouched then. The setup is redone on each call.
extern "C" int64_t prngcore_hypergeometric(uint64_t *mt, int *mti, int64_t good, int64_t bad,
                                           int64_t nsample)
{
    if (!taken(good, bad, nsample))
        return -1;
    Guard nearest;
    counting::StateSource src{mt, mti};
    return counting::hypergeometric_value(counting::hypergeometric_setup(good, bad, nsample), src);
}

// The int64 form of the fill: the setup is computed once, and hypergeometric_fill_any writes into
// integers here as it does into doubles for row_fill.
extern "C" void prngcore_hypergeometric_fill(uint64_t *mt, int *mti, int64_t good, int64_t bad,
                                             int64_t nsample, int64_t *x, long n)
{
    if (!taken(good, bad, nsample)) {
        for (long i = 0; i < n; ++i)
            x[i] = -1;
        return;
    }
    Guard nearest;
    const counting::Hypergeometric h = counting::hypergeometric_setup(good, bad, nsample);
    counting::hypergeometric_fill_any(mt, mti, h, x, n);
}

// Follows the same path as prngcore_hypergeometric with the words coming from next; a refusal
// returns before next is called.
extern "C" int64_t prngcore_hypergeometric_of(uint64_t (*next)(void *), void *context,
                                              int64_t good, int64_t bad, int64_t nsample)
{
    if (!taken(good, bad, nsample))
        return -1;
    Guard nearest;
    counting::CallbackSource src{next, context};
    return counting::hypergeometric_value(counting::hypergeometric_setup(good, bad, nsample), src);
}

PRNGCORE_SAMPLER_ROW(hypergeometric) = hypergeometric_row();
