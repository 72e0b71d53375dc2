// The table's `noncentral_chisquare`: a central chi-square plus a shifted normal's square (df >
// 1), else a Poisson mixture of central chi-squares; the C functions prngcore_noncentral_chisquare*.
#include "../internal/draw_source.h"
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// One value from `source` (draw_source.h) under the caller's Guard (the source's deviates guard
// themselves as well).
template <class Source>
double noncentral_chisquare_one(Source source, double df, double nonc)
{
    // Only a NaN differs from itself. This test comes first so that a NaN df still gives NaN when
    // nonc is infinite.
    if (df != df || nonc != nonc)
        return __builtin_nan("");  // no draws
    if (nonc == __builtin_inf())
        return nonc;  // the law's limit; no draws
    // The df > 1 path would need a normal as well, and so take other draws than `chisquare(df)`
    // from the same state.
    if (nonc == 0.0)
        return source.chisquare(df);
    // One degree of freedom is split off to carry the whole shift, which leaves df - 1 > 0 for the
    // central part. With df = 3, nonc = 4 and z = 0.5, w is 2.5 and the result is c + 6.25, c
    // having 2 degrees.
    if (df > 1.0) {
        // A statement of its own, because C++ does not fix the order of calls within one sum and
        // the chi-square's draws must come before the normal's.
        const double c = source.chisquare(df - 1.0);
        const double w = source.standard_normal() + __builtin_sqrt(nonc);
        return c + w * w;
    }
    // Also taken at df = 1, where df - 1 would be 0. With df = 0.5 and nonc = 3 the Poisson mean
    // is 1.5, and i = 2 gives a chi-square of 4.5 degrees; i = 0 leaves df itself.
    const double i = source.poisson(0.5 * nonc);
    return source.chisquare(df + 2.0 * i);
}

constexpr const char kDoc[] = R"(Draw samples from a noncentral chi-square distribution.

NaN df or nonc give NaN and nonc = inf gives inf, without drawing;
nonc = 0 is `chisquare(df)`, from its draws. Otherwise for df > 1:
c + (z + sqrt(nonc))**2, c the value of `chisquare(df - 1)` (its draws
first), then z the standard normal of a whole Box-Muller pair (two
draws); for df <= 1 a Poisson mixture: `chisquare(df + 2 i)`, i the
value of `poisson(nonc / 2)` (its draws first). Each operation rounded
to nearest.

Parameters
----------
df : float or array_like of floats
    Degrees of freedom, must be > 0.
nonc : float or array_like of floats
    Non-centrality, must be non-negative.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``df`` and ``nonc`` are both scalars.
    Otherwise, ``np.broadcast(df, nonc).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized noncentral chi-square distribution.
)";

// The order of s.params is the order of p in the functions below: p[0] is df and p[1] is nonc.
consteval Sampler noncentral_chisquare_row()
{
    Sampler s{};
    s.name = "noncentral_chisquare";
    s.kind = Kind::per_value;
    s.result = Result::float64;
    s.takes_dtype_and_out = false;
    s.nparams = 2;
    s.params[0] = {"df", 3.0, Constraint::positive_or_nan, true};
    s.params[1] = {"nonc", 2.0, Constraint::non_negative, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) {
        return prngcore_noncentral_chisquare(mt, mti, p[0], p[1]);
    };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_noncentral_chisquare_fill(mt, mti, p[0], p[1], x, n);
    };
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_noncentral_chisquare_fill(mt, mti, p[0], p[1], x, n);  // every level's values
    };
    // Values are made one after another from the state, so a fill may be cut anywhere and
    // continued.
    s.pieces = 1;
    return s;
}

}  // namespace

extern "C" double prngcore_noncentral_chisquare(uint64_t *mt, int *mti, double df, double nonc)
{
    Guard nearest;
    return noncentral_chisquare_one(StateSource{mt, mti}, df, nonc);
}

// The same formula with draws from next(context), called in the order the formula needs them; NaN
// parameters or an infinite nonc return without calling it.
extern "C" double prngcore_noncentral_chisquare_from(double df, double nonc,
                                                     uint64_t (*next)(void *), void *context)
{
    Guard nearest;
    return noncentral_chisquare_one(CallbackSource{next, context}, df, nonc);
}

extern "C" void prngcore_noncentral_chisquare_fill(uint64_t *mt, int *mti, double df, double nonc,
                                                   double *x, long n)
{
    Guard nearest;
    // A source is built for each value, but over the same mt and mti, so each value goes on from
    // where the last one stopped.
    for (long i = 0; i < n; ++i)
        x[i] = noncentral_chisquare_one(StateSource{mt, mti}, df, nonc);
}

PRNGCORE_SAMPLER_ROW(noncentral_chisquare) = noncentral_chisquare_row();
