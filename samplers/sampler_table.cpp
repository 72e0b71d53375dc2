// The table of samplers, assembled from samplers.def: the rows themselves are in rows/<name>.cpp.
#include "internal/sampler_table.h"

#include <iterator>

namespace prngcore::table {

namespace rows {
#define PRNGCORE_SAMPLER(name) extern const Sampler name;
#include "samplers.def"
#undef PRNGCORE_SAMPLER
}  // namespace rows

constinit const Sampler *const kSamplers[] = {
#define PRNGCORE_SAMPLER(name) &rows::name,
#include "samplers.def"
#undef PRNGCORE_SAMPLER
};

constinit const int kSamplerCount = static_cast<int>(std::size(kSamplers));

}  // namespace prngcore::table
