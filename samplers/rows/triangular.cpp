// The table's `triangular`: the inverse of its distribution function over the base of
// `random`, one draw a value, and NumPy's checks that span its three parameters.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Triangular {
    static constexpr const Base &base = kRandomBase;
    static constexpr Param params[] = {{"left", 0.0, Constraint::any, true},
                                       {"mode", 0.5, Constraint::any, true},
                                       {"right", 1.0, Constraint::any, true}};
    // d = right - left, c = (mode - left) / d the distribution function at the mode: u <= c gives
    // left + d sqrt(u c), else right - d sqrt((1 - u) (right - mode) / d), 1 - u exact; then
    // kept in [left, right] against the roundings.  Where d overflows (finite bounds over
    // DBL_MAX apart), the same in halves, h = right/2 - left/2 and left + h s + h s, so that
    // no step overflows.  An infinite bound gives NaN.
    static double value(double u, const double *p)
    {
        const double left = p[0], mode = p[1], right = p[2];
        const double d = right - left;
        double x;
        if (d <= 0x1.fffffffffffffp+1023 || d != d) {
            const double c = (mode - left) / d;
            x = u <= c ? left + d * __builtin_sqrt(u * c)
                       : right - d * __builtin_sqrt((1.0 - u) * ((right - mode) / d));
        } else {
            const double h = 0.5 * right - 0.5 * left;
            const double c = (0.5 * mode - 0.5 * left) / h;
            if (u <= c) {
                const double s = h * __builtin_sqrt(u * c);
                x = left + s + s;
            } else {
                const double s = h * __builtin_sqrt((1.0 - u) * ((0.5 * right - 0.5 * mode) / h));
                x = right - s - s;
            }
        }
        return same_nan(x < left ? left : x > right ? right : x);
    }
    // The same for scalar parameters with d finite, the division done once and both arms
    // computed, so that the loop vectorises; else value's.
    static void block(int, double *x, long n, const double *p)
    {
        const double left = p[0], mode = p[1], right = p[2];
        const double d = right - left;
        if (!(d <= 0x1.fffffffffffffp+1023)) {
            for (long i = 0; i < n; ++i)
                x[i] = value(x[i], p);
            return;
        }
        const double c = (mode - left) / d, cr = (right - mode) / d;
        for (long i = 0; i < n; ++i) {
            const double u = x[i];
            const double lo = left + d * __builtin_sqrt(u * c);
            const double hi = right - d * __builtin_sqrt((1.0 - u) * cr);
            const double y = u <= c ? lo : hi;
            x[i] = same_nan(y < left ? left : y > right ? right : y);
        }
    }
    // NumPy's order: each condition over the whole broadcast, then the next.  NaNs pass.
    static int fault(const double *p)
    {
        return p[0] > p[1] ? 1 : p[1] > p[2] ? 2 : p[0] == p[2] ? 3 : 0;
    }
};

constexpr const char *kFaults[] = {"left > mode", "mode > right", "left == right"};

constexpr const char kDoc[] = R"(Draw samples from the triangular distribution over the
interval ``[left, right]``.

From u = (x >> 11) * 2**-53 of one 64-bit draw x, with d = right - left and
c = (mode - left) / d: left + d * sqrt(u * c) for u <= c, else
right - d * sqrt((1 - u) * ((right - mode) / d)), each operation rounded to
nearest, then kept in [left, right]. When d overflows, the same in halves,
so finite bounds always give finite values; an infinite bound gives NaN.

Parameters
----------
left : float or array_like of floats
    Lower limit.
mode : float or array_like of floats
    The value where the peak of the distribution occurs.
    The value must fulfill the condition ``left <= mode <= right``.
right : float or array_like of floats
    Upper limit, must be larger than `left`.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``left``, ``mode``, and ``right``
    are all scalars. Otherwise, ``np.broadcast(left, mode, right).size``
    samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized triangular distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_triangular, Triangular, (double left, double mode, double right),
                             (left, mode, right))

PRNGCORE_SAMPLER_ROW(triangular) =
    fixed_row<Triangular>("triangular", kDoc, {.fault = Triangular::fault, .faults = kFaults});
