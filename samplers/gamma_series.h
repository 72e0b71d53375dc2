// Marsaglia and Tsang's gamma candidates' shapes, and their fill a block at a time
// (gamma_series.cpp) for the gamma family's fills in gamma.cpp.  Internal; no Python.
#ifndef PRNGCORE_SAMPLERS_GAMMA_SERIES_H
#define PRNGCORE_SAMPLERS_GAMMA_SERIES_H

#include <cstdint>

namespace prngcore_samplers {

// Marsaglia and Tsang's constants for shape a >= 1 (or a + 1 for a < 1, with the boost).
struct Shape {
    double a;      // the shape asked for
    double d, c;   // d = b - 1/3 and c = 1 / (3 sqrt(d)), b = a (a >= 1) or a + 1
    bool boost;    // a < 1: a fourth draw w per candidate, the value times exp(log(w) / a)
    int draws;     // per candidate: 3, or 4 with the boost (or in a pair with a boosted shape)
};

inline Shape shape_of(double a)
{
    Shape s;
    s.a = a;
    s.boost = a < 1.0;
    s.d = (s.boost ? a + 1.0 : a) - 1.0 / 3.0;
    s.c = 1.0 / (3.0 * __builtin_sqrt(s.d));
    s.draws = s.boost ? 4 : 3;
    return s;
}

// n deviates into x, value i of shape sh[i % kinds] (kinds 1 or 2, both of the same draws a
// candidate), and the accepted candidates' sine normals into `normals` when not null: exactly
// gamma.cpp's gamma_candidates' values, draws and state n times over.
void gamma_series(int level, uint64_t *mt, int *mti, const Shape *sh, int kinds, double *x,
                  double *normals, long n);

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_GAMMA_SERIES_H
