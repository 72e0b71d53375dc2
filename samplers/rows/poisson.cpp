// The table's `poisson`: prngcore_poisson_table's deviates for a scalar mean, prngcore_poisson_each's
// over arrays of means; their draws vary from value to value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

constexpr const char kDoc[] = R"(Draw samples from a Poisson distribution.

A scalar mean below 2**20: inversion of one 64-bit draw against a table
of the CDF in units of 2**-64 (each probability within about 1e-11 of the
exact one relatively, plus 2**-64), found through a guide of the draw's
top bits; where the draw falls in a tail's units (each tail beyond the
table holds at most 2**-24), further draws give the tail exactly.  From
2**20 up, and over an array of means from 10 up, Hormann's transformed
rejection (PTRS), two draws a round, about 2.2 a deviate; an array's means
below 10 invert one draw by a sequential search from 0.  A mean of 0 gives
0 from one draw.

Parameters
----------
lam : float or array_like of floats
    Expected number of events occurring in a fixed-time interval,
    must be >= 0. A sequence must be broadcastable over the requested
    size.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``lam`` is a scalar. Otherwise,
    ``np.array(lam).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized Poisson distribution.
)";

// prngcore_poisson_table, prngcore_poisson_each and the fills guard the rounding mode themselves.
consteval Sampler poisson_row()
{
    // Members not set here keep their value-initialised state. One of them is `of`: making values
    // from a given array of draws needs a fixed number of draws a value, which this method does
    // not have.
    Sampler s{};
    s.name = "poisson";
    s.kind = Kind::per_value;
    // The deviates are counts, yet the fills below write them through a double buffer, which holds
    // integers exactly up to 2**53.
    s.result = Result::int64;
    s.nparams = 1;
    s.params[0] = {"lam", 1.0, Constraint::poisson_lam};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_poisson_table(mt, mti, p[0]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_poisson_table_fill(mt, mti, p[0], x, n);
    };
    // Zero over one goes with Kind::per_value: a draw that lands in a tail takes more draws, so no
    // fixed ratio exists. The row of wald, three draws a value, has 3 over 1.
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_poisson_table_fill_at(level, mt, mti, p[0], x, n);
    };
    s.pieces = 1;
    // Here lam may change from value to value, and the method differs from single's: at lam = 50
    // the table inverts one draw where PTRS takes about 2.2, so an array of equal means need not
    // repeat the scalar mean's values from the same state.
    s.each = [](uint64_t *mt, int *mti, const double *p) { return prngcore_poisson_each(mt, mti, p[0]); };
    s.each_fill = prngcore_poisson_each_fill;
    return s;
}

}  // namespace

PRNGCORE_SAMPLER_ROW(poisson) = poisson_row();
