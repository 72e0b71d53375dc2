// The instruction-set levels this build has, from the core's own list, for
// the tests and the digest to run every level.
#ifndef PRNGCORE_TESTS_LEVEL_LIST_H
#define PRNGCORE_TESTS_LEVEL_LIST_H

#include <prngcore/prngcore.h>

#include <vector>

struct Level {
    int level;
    const char *name;
};

inline std::vector<Level> all_levels()
{
    std::vector<Level> levels;
    for (int l = 0; const char *name = prngcore_level_name(l); ++l)
        levels.push_back({l, name});
    return levels;
}

#endif  // PRNGCORE_TESTS_LEVEL_LIST_H
