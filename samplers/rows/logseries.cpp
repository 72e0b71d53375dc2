// The table's `logseries`: Kemp's method LK for the logarithmic series (internal/counting.h);
// the C functions prngcore_logseries*.
#include "../internal/counting_blocks.h"
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;
namespace counting = prngcore::counting;

// Checks p, derives the constants that depend on p alone, then turns draws into values, one at a
// time or by blocks. row_fill does this for the table and the single C function; the int64 fill
// and the callback function repeat the same sequence for their own output or draws. The check
// comes first in each, so a refused p gives -1 and takes no draws.
constexpr const char kDoc[] = R"(Draw samples from a logarithmic series distribution.

Samples are drawn from a log series distribution with specified
shape parameter, 0 <= ``p`` < 1, by Kemp's (1981) method LK; one or two
draws a value. Each unit below is (x >> 11) * 2**-53 of one 64-bit draw
x, each operation rounded to nearest, log, log1p, exp and expm1
correctly rounded. v = 1 - unit; v >= p gives 1 (p = 0 always, from one
draw). Else u = unit, r = log1p(-p), q = -expm1(r u): v > q gives 1,
v > q**2 gives 2, else floor(1 + log(v) / log(q)), log(q) taken as
log1p(-exp(r u)) where exp(r u) < 1/2.

Parameters
----------
p : float or array_like of floats
    Shape parameter for the distribution.  Must be in the range [0, 1).
size : int or tuple of ints, optional
    Output shape.  If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn.  If size is ``None`` (default),
    a single value is returned if ``p`` is a scalar.  Otherwise,
    ``np.array(p).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized logarithmic series distribution.
)";

constexpr const char *kFaults[] = {"p < 0, p >= 1 or p is NaN"};
constexpr const char *kArrayFaults[] = {"p < 0, p >= 1 or p contains NaNs"};

// Written as the condition to accept, so that a NaN, which fails both comparisons, is refused: 0
// passes, 1 does not.
int logseries_fault(const double *p) { return p[0] >= 0.0 && p[0] < 1.0 ? 0 : 1; }

void row_fill(uint64_t *mt, int *mti, const double *p, double *x, long n)
{
    // -1 cannot be mistaken for a sample, since the series starts at 1.
    if (logseries_fault(p) != 0) {
        for (long i = 0; i < n; ++i)
            x[i] = -1.0;
        return;
    }
    // Must outlive both the setup and the values, as the constants have to be rounded the same way
    // as what is computed from them.
    Guard nearest;
    const counting::Logseries c = counting::logseries_setup(p[0]);
    if (n == 1) {  // one value: the scalar functions, without a block's overhead
        counting::StateSource src{mt, mti};
        x[0] = counting::logseries_value(c, src);
        return;
    }
    counting::logseries_fill_blocks(mt, mti, c, x, n);
}

consteval Sampler logseries_row()
{
    Sampler s{};
    s.name = "logseries";
    s.kind = Kind::per_value;
    s.result = Result::int64;
    s.nparams = 1;
    // No range is set here: [0, 1) is held by logseries_fault, given as s.fault below.
    s.params[0] = {"p", 0.5, Constraint::any, true};
    // A fill of one, so it takes row_fill's scalar branch and its check.
    s.single = [](uint64_t *mt, int *mti, const double *p) {
        double v;
        row_fill(mt, mti, p, &v, 1);
        return v;
    };
    s.fill = row_fill;
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        row_fill(mt, mti, p, x, n);  // scalar code alone: every level's values
    };
    s.pieces = 1;
    s.fault = logseries_fault;
    s.faults = kFaults;
    s.array_faults = kArrayFaults;
    return s;
}

}  // namespace

extern "C" int64_t prngcore_logseries(uint64_t *mt, int *mti, double p)
{
    double v;
    row_fill(mt, mti, &p, &v, 1);
    return static_cast<int64_t>(v);
}

// Writes integers straight into x, without a block of doubles to convert, and has no separate
// branch for n = 1.
extern "C" void prngcore_logseries_fill(uint64_t *mt, int *mti, double p, int64_t *x, long n)
{
    if (logseries_fault(&p) != 0) {
        for (long i = 0; i < n; ++i)
            x[i] = -1;
        return;
    }
    Guard nearest;
    const counting::Logseries c = counting::logseries_setup(p);
    counting::logseries_fill_blocks(mt, mti, c, x, n);
}

// Draws come from next(context) in place of a generator state; a refused p returns before next is
// called.
extern "C" int64_t prngcore_logseries_of(uint64_t (*next)(void *), void *context, double p)
{
    if (logseries_fault(&p) != 0)
        return -1;
    Guard nearest;
    counting::CallbackSource src{next, context};
    // The setup is done again at each call, even for an unchanged p.
    return static_cast<int64_t>(counting::logseries_value(counting::logseries_setup(p), src));
}

PRNGCORE_SAMPLER_ROW(logseries) = logseries_row();
