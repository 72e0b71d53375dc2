#include <iostream>
#include <random>

#include <prngcore/engine.hpp>

int main()
{
    prngcore::mt64 g;
    std::uniform_int_distribution<int> die(1, 6);
    const int first = die(g);
    std::mt19937_64 oracle;
    std::uniform_int_distribution<int> die_oracle(1, 6);
    // How many draws a distribution takes is the standard library's own
    // choice; the engine and the oracle take the same ones and stay in step.
    const bool same = first == die_oracle(oracle) && g() == oracle();
    std::cout << (same ? "same" : "different") << ' ' << prngcore::mt64{}() << '\n';
    return 0;
}
