// Hashes of the normal pairs with their final states, and of the correctly rounded functions'
// array and one-value forms on a million arguments of each of the samplers' kinds, on every
// level, against the hashes these values have always had: any change to a kernel that moves one
// bit of one output fails here, whatever the level or the path.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "level_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr long kArguments = 1 << 20;
constexpr uint64_t kCanonicalNaN = 0x7ff8000000000000;

// 64-bit FNV-1a over each word's bytes, least significant first, so that every target hashes a
// value alike; every NaN hashes as one, as NaN payloads are not part of the values' promise.
class Digest {
public:
    void add(uint64_t w)
    {
        for (int b = 0; b < 8; ++b) {
            h_ ^= (w >> (8 * b)) & 0xff;
            h_ *= 0x100000001b3;
        }
    }
    void add(double d)
    {
        uint64_t w;
        std::memcpy(&w, &d, sizeof w);
        add(d != d ? kCanonicalNaN : w);
    }
    void add(const std::vector<double> &v)
    {
        for (double d : v)
            add(d);
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325;
};

double real1(uint64_t draw)
{
    return static_cast<double>(draw >> 11) * (1.0 / 9007199254740991.0);
}

// The samplers' arguments of each function: Box-Muller's radius draws and Poisson's means and
// lngamma's arguments (log), the Poisson exponents (exp), Box-Muller's angles (sin and cos),
// Poisson's tangents' angles (tan), each with a few special values.
enum Kind { kLog, kExp, kSinCos, kTan };

std::vector<double> arguments(Kind kind)
{
    std::mt19937_64 g(20261225 + kind);
    std::vector<double> x(kArguments);
    for (double &v : x) {
        const uint64_t d = g(), o = g();
        const double u = real1(d);
        switch (kind) {
        case kLog:
            v = o % 4 ? u : std::ldexp(1.0 + u, static_cast<int>(o >> 58) % 41);
            break;
        case kExp:
            v = o % 4 == 0 ? -12.0 * u : o % 4 == 1 ? -746.0 + 1456.0 * u : -60.0 * u;
            break;
        case kSinCos:
            v = 6.283185307179586 * u;
            break;
        case kTan:
            v = o % 2 ? 3.141592653589793 * u : 1.5707963267948966 * (2.0 * u - 1.0);
            break;
        }
    }
    const double specials[] = {0.0, -0.0, 1.0, -1.0, 0x1p-1074, 0x1p-1022, 0x1p-200, 0x1p-201,
                               1e300, -1e300, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 6.29, 708.0,
                               -745.2, 709.8};
    std::memcpy(x.data(), specials, sizeof specials);
    return x;
}

// One function's hash over its arguments: every level's array form, then the one-value form.
uint64_t function_digest(Kind kind, int level, bool one_value)
{
    const std::vector<double> x = arguments(kind);
    std::vector<double> y(x.size()), c(x.size());
    const long n = static_cast<long>(x.size());
    if (one_value) {
        for (long i = 0; i < n; ++i) {
            switch (kind) {
            case kLog:
                y[i] = prngcore_log(x[i]);
                break;
            case kExp:
                y[i] = prngcore_exp(x[i]);
                break;
            case kSinCos:
                if (i % 2)
                    prngcore_sincos(x[i], &y[i], &c[i]);
                else
                    y[i] = prngcore_sin(x[i]), c[i] = prngcore_cos(x[i]);
                break;
            case kTan:
                y[i] = prngcore_tan(x[i]);
                break;
            }
        }
    } else {
        switch (kind) {
        case kLog:
            prngcore_log_n_at(level, x.data(), y.data(), n);
            break;
        case kExp:
            prngcore_exp_n_at(level, x.data(), y.data(), n);
            break;
        case kSinCos:
            prngcore_sincos_n_at(level, x.data(), y.data(), c.data(), n);
            break;
        case kTan:
            prngcore_tan_n_at(level, x.data(), y.data(), n);
            break;
        }
    }
    Digest d;
    d.add(y);
    if (kind == kSinCos)
        d.add(c);
    return d.value();
}

struct FunctionCase {
    Kind kind;
    const char *name;
    uint64_t digest;
};

const FunctionCase kFunctionCases[] = {
    {kLog, "log", 0xc33571e240f06085},
    {kExp, "exp", 0xa239371c5f55d949},
    {kSinCos, "sincos", 0x4de20b4f14098b23},
    {kTan, "tan", 0x79d4a3827d9dab43},
};

TEST(ValuesDigest, CorrectlyRoundedFunctionsOnEveryLevelAndOneAtATime)
{
    for (const FunctionCase &f : kFunctionCases) {
        for (const Level &level : all_levels())
            EXPECT_EQ(function_digest(f.kind, level.level, false), f.digest)
                << std::hex << f.name << " on " << level.name;
        EXPECT_EQ(function_digest(f.kind, 0, true), f.digest)
            << std::hex << f.name << " one-value";
    }
}

// Normal pairs from fresh and part-used states, over lengths that end mid-vector and cross
// regenerations, and then from the state each run left: the values and the final states.
uint64_t normal_digest(int level)
{
    Digest d;
    const uint64_t seeds[] = {5489, 20261225, 0xffffffffffffffff};
    const long sizes[] = {1, 7, 8, 9, 156, 157, 1000, 100003};
    for (uint64_t seed : seeds) {
        uint64_t mt[PRNGCORE_STATE_WORDS];
        int mti;
        init_genrand64(seed, mt, &mti);
        genrand64_int64(mt, &mti);
        for (long n : sizes) {
            std::vector<double> x(n), y(n);
            if (level < 0)
                prngcore_normal_pairs(mt, &mti, x.data(), y.data(), n);
            else
                prngcore_normal_pairs_at(level, mt, &mti, x.data(), y.data(), n);
            d.add(x);
            d.add(y);
            for (uint64_t w : mt)
                d.add(w);
            d.add(static_cast<uint64_t>(mti));
        }
    }
    return d.value();
}

constexpr uint64_t kNormalDigest = 0x07684e4f3d98172a;

TEST(ValuesDigest, NormalPairsAndStatesOnEveryLevel)
{
    for (const Level &level : all_levels())
        EXPECT_EQ(normal_digest(level.level), kNormalDigest) << std::hex << level.name;
    EXPECT_EQ(normal_digest(-1), kNormalDigest) << std::hex << "best level";
}

}  // namespace
