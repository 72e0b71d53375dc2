// The table's `zipf`: Devroye's rejection for Zipf's law below 2^63 (internal/counting.h); the
// C functions prngcore_zipf*.
#include "../internal/counting_blocks.h"
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;
namespace counting = prngcore::counting;

constexpr const char kDoc[] = R"(Draw samples from a Zipf distribution.

Samples are drawn from a Zipf distribution with specified parameter
`a` > 1, conditioned on values below 2**63 (as NumPy's Generator), by
Devroye's (1986) rejection; two draws a candidate. Each unit below is
(x >> 11) * 2**-53 of one 64-bit draw x, each operation rounded to
nearest, log1p, exp and expm1 correctly rounded. With c = a - 1 and
L = 63 c log(2) (1 + 2**-40): w = unit, v = unit,
e = -log1p(-w (-expm1(-L))) (an exponential truncated at L, so that a
near 1 wastes no candidates beyond 2**63), x = floor(exp(e / c)); taken
when x < 2**63 and v x (-expm1(-c log1p(1 / x))) <= -expm1(-c log(2)).
a = inf gives 1.

Parameters
----------
a : float or array_like of floats
    Distribution parameter. Must be greater than 1.
size : int or tuple of ints, optional
    Output shape.  If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn.  If size is ``None`` (default),
    a single value is returned if ``a`` is a scalar. Otherwise,
    ``np.array(a).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized Zipf distribution.
)";

constexpr const char *kFaults[] = {"a <= 1 or a is NaN"};
constexpr const char *kArrayFaults[] = {"a <= 1 or a contains NaNs"};

// Written as a > 1 rather than a <= 1 so that a NaN, for which every comparison is false, is a
// fault too. a = 1 is a fault, a = +inf is not.
int zipf_fault(const double *p) { return p[0] > 1.0 ? 0 : 1; }

void row_fill(uint64_t *mt, int *mti, const double *p, double *x, long n)
{
    // A bad parameter fills the output with -1 and returns before any draw, so the generator's
    // state stays as it was.
    if (zipf_fault(p) != 0) {
        for (long i = 0; i < n; ++i)
            x[i] = -1.0;
        return;
    }
    // Declared before zipf_setup so that it covers the constants computed there as well as the
    // candidates.
    Guard nearest;
    // The constants depend on a alone, so they are computed once for all n values.
    const counting::Zipf c = counting::zipf_setup(p[0]);
    if (n == 1) {  // one value: the scalar functions, without a block's overhead
        counting::StateSource src{mt, mti};
        x[0] = counting::zipf_value(c, src);
        return;
    }
    counting::zipf_fill_blocks(mt, mti, c, x, n);
}

consteval Sampler zipf_row()
{
    Sampler s{};
    s.name = "zipf";
    s.kind = Kind::per_value;
    s.result = Result::int64;
    s.nparams = 1;
    // The constraint lets any a through; the bound a > 1 is kept by zipf_fault, which the row
    // carries below.
    s.params[0] = {"a", 2.0, Constraint::any, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) {
        double v;
        row_fill(mt, mti, p, &v, 1);
        return v;
    };
    s.fill = row_fill;
    // Rejection takes an unknown number of candidates a value, so there is no fixed ratio of draws
    // to values to state.
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        row_fill(mt, mti, p, x, n);  // scalar code alone: every level's values
    };
    s.pieces = 1;
    s.fault = zipf_fault;
    s.faults = kFaults;
    s.array_faults = kArrayFaults;
    return s;
}

}  // namespace

// The value passes through a double. It is -1 for a bad a, otherwise a whole number below 2^63, so
// the cast is in range and exact.
extern "C" int64_t prngcore_zipf(uint64_t *mt, int *mti, double a)
{
    double v;
    row_fill(mt, mti, &a, &v, 1);
    return static_cast<int64_t>(v);
}

// Repeats row_fill's fault test and guard because the output here is int64_t, which row_fill,
// writing doubles, cannot fill.
extern "C" void prngcore_zipf_fill(uint64_t *mt, int *mti, double a, int64_t *x, long n)
{
    if (zipf_fault(&a) != 0) {
        for (long i = 0; i < n; ++i)
            x[i] = -1;
        return;
    }
    Guard nearest;
    const counting::Zipf c = counting::zipf_setup(a);
    counting::zipf_fill_blocks(mt, mti, c, x, n);
}

// Draws come from next(context) instead of a state array. A bad a returns -1 before next is ever
// called.
extern "C" int64_t prngcore_zipf_of(uint64_t (*next)(void *), void *context, double a)
{
    if (zipf_fault(&a) != 0)
        return -1;
    Guard nearest;
    counting::CallbackSource src{next, context};
    return static_cast<int64_t>(counting::zipf_value(counting::zipf_setup(a), src));
}

PRNGCORE_SAMPLER_ROW(zipf) = zipf_row();
