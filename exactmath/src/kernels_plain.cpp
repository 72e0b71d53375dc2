// The correctly rounded functions in portable code: arrays two lanes at a time, and one value
// at a time.  Built with the library's own flags; no Python, no state.
#include "map.h"
#include "kernel_table.h"

namespace prngcore::exact::plain {

PRNGCORE_EXACT_ARRAY_KERNELS(2)

double log1(double x)
{
    double y;
    map_lanes<1, Function::log>(&x, &y, nullptr);
    return y;
}

double exp1(double x)
{
    double y;
    map_lanes<1, Function::exp>(&x, &y, nullptr);
    return y;
}

double tan1(double x)
{
    double y;
    map_lanes<1, Function::tan>(&x, &y, nullptr);
    return y;
}

double sincos1(double x, double *c)
{
    double s;
    map_lanes<1, Function::sincos>(&x, &s, c);
    return s;
}

}  // namespace prngcore::exact::plain
