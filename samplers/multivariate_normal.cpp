// The multivariate normal: a factor A of the covariance with A A^T = cov by our own Cholesky or
// cyclic Jacobi in a fixed order (the same bits on every machine, as LAPACK's are not), and the
// vectors mean + A z from the standard normal fill.  No Python.
#include <prngcore/samplers.h>

#include <exactmath/internal/round_to_nearest.h>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace {

constexpr int kMostSweeps = 100;

inline double magnitude(double v) { return v < 0.0 ? -v : v; }
inline bool finite(double v) { return v - v == 0.0; }

// Lower-triangle Cholesky, column by column, each sum in increasing index order.
int cholesky(const double *cov, long k, double *A)
{
    for (long i = 0; i < k * k; ++i)
        A[i] = 0.0;
    for (long j = 0; j < k; ++j) {
        double d = cov[j * k + j];
        for (long p = 0; p < j; ++p)
            d = d - A[j * k + p] * A[j * k + p];
        if (d <= 0.0)  // a NaN goes on, giving NaNs, as NumPy's
            return PRNGCORE_MVN_NOT_POSITIVE_DEFINITE;
        const double l = __builtin_sqrt(d);
        A[j * k + j] = l;
        for (long i = j + 1; i < k; ++i) {
            double s = cov[i * k + j];
            for (long p = 0; p < j; ++p)
                s = s - A[i * k + p] * A[j * k + p];
            A[i * k + j] = s / l;
        }
    }
    return PRNGCORE_MVN_VALID;
}

// Cyclic Jacobi on the symmetric matrix a (k x k, destroyed): eigenvalues on its diagonal,
// eigenvectors the columns of V.
void jacobi(double *a, long k, double *V)
{
    for (long i = 0; i < k * k; ++i)
        V[i] = 0.0;
    for (long i = 0; i < k; ++i)
        V[i * k + i] = 1.0;
    for (int sweep = 0; sweep < kMostSweeps; ++sweep) {
        bool rotated = false;
        for (long p = 0; p + 1 < k; ++p)
            for (long q = p + 1; q < k; ++q) {
                const double apq = a[p * k + q], app = a[p * k + p], aqq = a[q * k + q];
                // Negligible beside the diagonal (or 0): left, so that the sweeps end.
                if (magnitude(apq) <= 0x1p-54 * (magnitude(app) + magnitude(aqq)) || !finite(apq))
                    continue;
                rotated = true;
                const double theta = (aqq - app) / (2.0 * apq);
                double t;
                if (magnitude(theta) > 0x1p500)
                    t = 1.0 / (2.0 * theta);
                else
                    t = (theta < 0.0 ? -1.0 : 1.0) / (magnitude(theta) + __builtin_sqrt(theta * theta + 1.0));
                const double c = 1.0 / __builtin_sqrt(t * t + 1.0), s = t * c;
                for (long r = 0; r < k; ++r) {
                    if (r == p || r == q)
                        continue;
                    const double arp = a[r * k + p], arq = a[r * k + q];
                    const double np = c * arp - s * arq, nq = s * arp + c * arq;
                    a[r * k + p] = np;
                    a[p * k + r] = np;
                    a[r * k + q] = nq;
                    a[q * k + r] = nq;
                }
                a[p * k + p] = app - t * apq;
                a[q * k + q] = aqq + t * apq;
                a[p * k + q] = 0.0;
                a[q * k + p] = 0.0;
                for (long r = 0; r < k; ++r) {
                    const double vrp = V[r * k + p], vrq = V[r * k + q];
                    V[r * k + p] = c * vrp - s * vrq;
                    V[r * k + q] = s * vrp + c * vrq;
                }
            }
        if (!rotated)
            break;
    }
}

}  // namespace

extern "C" int prngcore_multivariate_normal_factor(const double *cov, long k, int method, double tol,
                                                   double *A, double *work)
{
    prngcore::exact::RoundToNearest nearest;
    if (k <= 0)
        return PRNGCORE_MVN_VALID;
    if (method == PRNGCORE_MVN_CHOLESKY)
        return cholesky(cov, k, A);
    bool nan = false;
    for (long i = 0; i < k; ++i)
        for (long j = 0; j <= i; ++j) {
            nan = nan || cov[i * k + j] != cov[i * k + j];
            work[i * k + j] = cov[i * k + j];  // the lower triangle, mirrored
            work[j * k + i] = cov[i * k + j];
        }
    if (nan && method == PRNGCORE_MVN_SVD)
        return PRNGCORE_MVN_NOT_CONVERGED;
    jacobi(work, k, A);
    bool negative = false;
    for (long j = 0; j < k; ++j) {
        const double lambda = work[j * k + j];
        negative = negative || lambda < -tol;
        const double root = __builtin_sqrt(magnitude(lambda));
        for (long i = 0; i < k; ++i)
            A[i * k + j] = A[i * k + j] * root;
    }
    if (method == PRNGCORE_MVN_EIGH)
        return negative ? PRNGCORE_MVN_NOT_PSD : PRNGCORE_MVN_VALID;
    // svd: cov must be A A^T within tol, elementwise |A A^T - cov| <= tol + tol |cov|.
    for (long i = 0; i < k; ++i)
        for (long j = 0; j < k; ++j) {
            double s = 0.0;
            for (long p = 0; p < k; ++p)
                s = s + A[i * k + p] * A[j * k + p];
            const double c = cov[i * k + j];
            if (!(magnitude(s - c) <= tol + tol * magnitude(c)))
                return PRNGCORE_MVN_NOT_PSD;
        }
    return PRNGCORE_MVN_VALID;
}

// The standard normals z of row into mean + A z, in round-to-nearest.
static void apply_factor(const double *mean, const double *A, long k, double *row, double *work)
{
    for (long j = 0; j < k; ++j)
        work[j] = row[j];
    for (long i = 0; i < k; ++i) {
        double s = 0.0;
        for (long j = 0; j < k; ++j)
            s = s + A[i * k + j] * work[j];
        row[i] = mean[i] + s;
    }
}

extern "C" void prngcore_multivariate_normal_fill(uint64_t *mt, int *mti, const double *mean,
                                                  const double *A, long k, double *x, double *work,
                                                  long n)
{
    if (k <= 0 || n <= 0)
        return;
    prngcore_standard_normal_fill(mt, mti, x, n * k);
    prngcore::exact::RoundToNearest nearest;
    for (long v = 0; v < n; ++v)
        apply_factor(mean, A, k, x + v * k, work);
}

extern "C" void prngcore_multivariate_normal_of(const uint64_t *draws, const double *mean,
                                                const double *A, long k, double *x, double *work)
{
    if (k <= 0)
        return;
    prngcore_standard_normal_of(draws, x, k);
    prngcore::exact::RoundToNearest nearest;
    apply_factor(mean, A, k, x, work);
}
