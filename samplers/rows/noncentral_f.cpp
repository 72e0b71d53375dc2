// The table's `noncentral_f`: (X dfden) / (Y dfnum), X noncentral and Y central chi-squares;
// the C functions prngcore_noncentral_f*.
#include "../internal/draw_source.h"
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// One value from `source` (draw_source.h) under the caller's Guard: X's draws, then Y's.
template <class Source>
double noncentral_f_one(Source source, double dfnum, double dfden, double nonc)
{
    // Kept apart from the division so that X's draws are taken before Y's; in one expression the
    // order of the two calls would be open. X = 6, Y = 12, dfnum = 5 and dfden = 10 give t = 60,
    // then 60 / 60 = 1.
    const double t = source.noncentral_chisquare(dfnum, nonc) * dfden;
    // Two products and one division, each rounded: dividing each chi-square by its own degrees
    // first could change the last bits. An infinite dfnum or dfden ends in a NaN here, which
    // same_nan makes uniform.
    return same_nan(t / (source.chisquare(dfden) * dfnum));
}

constexpr const char kDoc[] = R"(Draw samples from the noncentral F distribution.

(X * dfden) / (Y * dfnum), X the value of
`noncentral_chisquare(dfnum, nonc)` (its draws first), then Y of
`chisquare(dfden)` (its draws), each operation rounded to nearest.
An infinite dfnum or dfden gives NaN, as NumPy's Generator.

Parameters
----------
dfnum : float or array_like of floats
    Numerator degrees of freedom, must be > 0.
dfden : float or array_like of floats
    Denominator degrees of freedom, must be > 0.
nonc : float or array_like of floats
    Non-centrality parameter, the sum of the squares of the numerator
    means, must be >= 0.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``dfnum``, ``dfden``, and ``nonc``
    are all scalars. Otherwise, ``np.broadcast(dfnum, dfden, nonc).size``
    samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized noncentral Fisher distribution.
)";

// p holds dfnum, dfden and nonc in the order of s.params, and the functions below index it by
// position, so reordering the parameters means changing those calls too.
consteval Sampler noncentral_f_row()
{
    Sampler s{};
    s.name = "noncentral_f";
    s.kind = Kind::per_value;
    s.result = Result::float64;
    s.takes_dtype_and_out = false;
    s.nparams = 3;
    // Both degrees of freedom let a NaN through, which then carries through the arithmetic to the
    // result.
    s.params[0] = {"dfnum", 5.0, Constraint::positive_or_nan, true};
    s.params[1] = {"dfden", 10.0, Constraint::positive_or_nan, true};
    s.params[2] = {"nonc", 2.0, Constraint::non_negative, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) {
        return prngcore_noncentral_f(mt, mti, p[0], p[1], p[2]);
    };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_noncentral_f_fill(mt, mti, p[0], p[1], p[2], x, n);
    };
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_noncentral_f_fill(mt, mti, p[0], p[1], p[2], x, n);  // every level's values
    };
    // No value keeps anything for the next except the state behind mt and mti, so pieces of any
    // length join into the same fill.
    s.pieces = 1;
    return s;
}

}  // namespace

extern "C" double prngcore_noncentral_f(uint64_t *mt, int *mti, double dfnum, double dfden,
                                        double nonc)
{
    Guard nearest;
    return noncentral_f_one(StateSource{mt, mti}, dfnum, dfden, nonc);
}

// Takes both chi-squares from next(context), X's draws first, so a caller replaying recorded draws
// must supply them in that order.
extern "C" double prngcore_noncentral_f_from(double dfnum, double dfden, double nonc,
                                             uint64_t (*next)(void *), void *context)
{
    Guard nearest;
    return noncentral_f_one(CallbackSource{next, context}, dfnum, dfden, nonc);
}

extern "C" void prngcore_noncentral_f_fill(uint64_t *mt, int *mti, double dfnum, double dfden,
                                           double nonc, double *x, long n)
{
    // One guard covers the whole loop; noncentral_f_one relies on its caller for it.
    Guard nearest;
    for (long i = 0; i < n; ++i)
        x[i] = noncentral_f_one(StateSource{mt, mti}, dfnum, dfden, nonc);
}

PRNGCORE_SAMPLER_ROW(noncentral_f) = noncentral_f_row();
