# The slowest tests by far, a minute or more each under qemu: a high cost
# makes CTest start them first, so that a run of a few tests at a time does
# not end waiting on them.
set_tests_properties(Advance.EqualsDrawsFromEveryCounterOverShortDistances
                     Advance.EqualsDrawsFromArbitraryWords
                     Gf2.PIsIrreducibleAndJIsXToTheTwoTo128
                     PROPERTIES COST 1000)
