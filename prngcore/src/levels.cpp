// The level queries of the C API and prngcore_supported_level, all from the level table.
#include <prngcore/internal/levels.h>

namespace prngcore::detail {

template <int L = kBestLevel>
static int best_supported(int level)
{
    if constexpr (L == 0)
        return 0;
    else
        return level >= L && level_row<L>().on_this_cpu() ? L : best_supported<L - 1>(level);
}

}  // namespace prngcore::detail

using namespace prngcore::detail;

extern "C" {

int prngcore_supported_level(int level) { return best_supported(level); }

int prngcore_level(void) { return best_supported(kBestLevel); }

int prngcore_level_supported(int level)
{
    return level >= 0 && level < kLevelCount && best_supported(level) == level;
}

const char *prngcore_level_name(int level)
{
    if (level < 0 || level >= kLevelCount)
        return nullptr;
    return at_level(level, [](auto l) { return level_row<decltype(l)::value>().name; });
}

}  // extern "C"
