// Weighted choices: indices drawn with replacement by the running sum of the weights, and
// distinct indices by exponential keys (Efraimidis and Spirakis).  IEEE basic operations and
// the correctly rounded log of the exponential deviates only; no Python, no state of its own.
#include <prngcore/samplers.h>

#include <prngcore/prngcore.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Draws taken from the core at a time, in a buffer on the stack.
constexpr long kBlock = 512;

// Weights the functions take: none NaN or negative.
bool weights_valid(const double *p, long n)
{
    for (long i = 0; i < n; ++i)
        if (!(p[i] >= 0.0))
            return false;
    return true;
}

}  // namespace

extern "C" {

int prngcore_choice_weighted(uint64_t *mt, int *mti, const double *p, long n, int64_t *out, long k)
{
    if (k <= 0)
        return 0;
    if (n <= 0 || !weights_valid(p, n))
        return -1;
    auto *cdf = static_cast<double *>(std::malloc(static_cast<size_t>(n) * sizeof(double)));
    if (cdf == nullptr)
        return -1;
    double sum = 0.0;
    for (long i = 0; i < n; ++i)
        cdf[i] = sum += p[i];
    if (!(sum > 0.0) || !std::isfinite(sum)) {
        std::free(cdf);
        return -1;
    }
    // Division by a positive number keeps the order, and a zero weight repeats the value before
    // it: the first entry above u never has a zero weight (cdf[0] of one is 0, never above u),
    // and cdf[n - 1] = 1 is above every u.
    for (long i = 0; i < n; ++i)
        cdf[i] /= sum;
    double u[kBlock];
    for (long done = 0; done < k;) {
        const long m = std::min(kBlock, k - done);
        genrand64_real2n(mt, mti, u, m);
        for (long i = 0; i < m; ++i)
            out[done + i] = std::upper_bound(cdf, cdf + n, u[i]) - cdf;
        done += m;
    }
    std::free(cdf);
    return 0;
}

int prngcore_sample_weighted(uint64_t *mt, int *mti, const double *p, long n, int64_t *out, long k)
{
    if (k <= 0)
        return 0;
    if (n <= 0 || !weights_valid(p, n))
        return -1;
    long positive = 0;
    for (long i = 0; i < n; ++i)
        positive += p[i] > 0.0;
    if (positive < k)
        return -1;
    auto *key = static_cast<double *>(std::malloc(static_cast<size_t>(n) * sizeof(double)));
    auto *index = static_cast<int64_t *>(std::malloc(static_cast<size_t>(positive) * sizeof(int64_t)));
    if (key == nullptr || index == nullptr) {
        std::free(key);
        std::free(index);
        return -1;
    }
    // One deviate for every entry, in index order, zero weights included.
    prngcore_exponential_fill(mt, mti, key, n);
    long m = 0;
    for (long i = 0; i < n; ++i)
        if (p[i] > 0.0) {
            key[i] /= p[i];
            index[m++] = i;
        }
    // Keys are never NaN (a deviate is finite and at least 0, a weight positive): the order of
    // (key, index) is total.
    std::partial_sort(index, index + k, index + m, [key](int64_t a, int64_t b) {
        return key[a] < key[b] || (key[a] == key[b] && a < b);
    });
    std::copy(index, index + k, out);
    std::free(key);
    std::free(index);
    return 0;
}

}  // extern "C"
