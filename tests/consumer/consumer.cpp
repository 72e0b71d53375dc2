/*
 * Rolls one die from the library's engine and std::mt19937_64, both default-seeded, and prints
 * whether they agree.
 */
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
    std::cout << (first == die_oracle(oracle) ? "same" : "different") << ' ' << g() << '\n';
    return 0;
}
