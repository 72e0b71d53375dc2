// The core against std::mt19937_64: one draw at a time, and bulk fills on
// each instruction-set level the processor has, over sizes 1e2 to 1e7; the
// C++ engine one at a time, through a distribution and by fill; bounded
// integers, shuffles and exponentials against <random>'s; the table's C++ distributions one
// value at a time against <random>'s peers on the same engine.
#include <prngcore/distributions.hpp>
#include <prngcore/engine.hpp>
#include <prngcore/generator_distributions.hpp>
#include <prngcore/integers.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <benchmark/benchmark.h>

#include "bench_notes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Seeds State, the C++ engines and the generators of advance counts alike. Google Benchmark may
// call a function several times while it settles on an iteration count; each call seeds afresh, so
// it starts from the same state and repeats the same sequence.
constexpr uint64_t kSeed = 20261222;

// The C interface's generator. The words and the index make one state and are passed together to
// each core call, so they must come from the same State. The constructor seeds both, so a State
// can't reach a call unseeded. Each benchmark makes its own, and none is shared between rows or
// threads.
struct State {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    // Has no initialiser of its own: init_genrand64 sets it together with mt.
    int mti;
    State() { init_genrand64(kSeed, mt, &mti); }
};

// Draws one at a time into a buffer; next() is one draw.
template <class Next>
void one_at_a_time(benchmark::State &st, Next next)
{
    // Allocated before the timed loop, so neither the allocation nor the first zeroing of the
    // buffer is counted. The other fills here do the same.
    std::vector<uint64_t> out(st.range(0));
    for (auto _ : st) {
        for (auto &v : out)
            v = next();
        // Nothing reads the buffer, so the compiler could otherwise drop the stores and perhaps
        // the draws with them. DoNotOptimize lets the pointer escape, and ClobberMemory makes the
        // stores count as observed in each iteration.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts values, not passes: with n = 100 and 5,000 iterations it reports 500,000 items. This
    // makes rows of different n comparable by items per second.
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void StdMt19937_64(benchmark::State &st)
{
    std::mt19937_64 g(kSeed);
    // Captured by reference, so the engine runs on through all iterations; a copy would leave g
    // itself unmoved. The closure's own type is the template argument, so the call is direct and
    // can be inlined, and the row isn't charged for a function pointer.
    one_at_a_time(st, [&g] { return g(); });
}

void ScalarInt64(benchmark::State &st)
{
    State s;
    // The call advances s.mt and s.mti in place, so each value continues the sequence that the
    // last one left.
    one_at_a_time(st, [&s] { return genrand64_int64(s.mt, &s.mti); });
}

// The C++ engine beside the core it wraps: one draw at a time, and its fill.
// A draw comes from the block tempered ahead, so it should cost a small
// multiple of a fill's share: twice on AVX2, three to four times on AVX-512.
void EngineDraw(benchmark::State &st)
{
    prngcore::mt64 g(kSeed);
    one_at_a_time(st, [&g] { return g(); });
}

// What a <random> distribution pays per value, on either engine.
template <class Engine>
void UniformReal(benchmark::State &st)
{
    Engine g(kSeed);
    // Default parameters, so doubles on [0, 1). A double takes 53 random bits, and std::mt19937_64
    // supplies 64 a call, so one call of the engine is enough for a value.
    std::uniform_real_distribution<double> uniform;
    std::vector<double> out(st.range(0));
    for (auto _ : st) {
        for (auto &v : out)
            v = uniform(g);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void EngineUniformReal(benchmark::State &st) { UniformReal<prngcore::mt64>(st); }
void StdMt19937_64UniformReal(benchmark::State &st) { UniformReal<std::mt19937_64>(st); }

// Integers on [0, high) one at a time through a distribution, ours on mt64 and <random>'s on
// std::mt19937_64.
constexpr int64_t kSmallRange = 1000;
// 10^18 is below 2^63, about 9.22 * 10^18, so it and high - 1 fit in int64_t.
constexpr int64_t kLargeRange = 1000000000000000000;

// One body for both libraries, so that two rows differ only in engine and distribution.
// Distribution must be constructible from its two bounds, and high must be at least 1, or the
// bounds would be the wrong way round.
template <class Engine, class Distribution>
void UniformInt(benchmark::State &st, int64_t high)
{
    Engine g(kSeed);
    // The bounds of a <random> integer distribution are both included, while high is excluded,
    // hence the - 1: high = 1000 asks for 0 to 999.
    Distribution uniform(0, high - 1);
    std::vector<int64_t> out(st.range(0));
    for (auto _ : st) {
        for (auto &v : out)
            v = uniform(g);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Fixes the template arguments and leaves a plain function of the state and high, which
// register_benchmarks can pass with high as its extra argument. StdUniformInt has the same form.
void EngineUniformInt(benchmark::State &st, int64_t high)
{
    UniformInt<prngcore::mt64, prngcore::uniform_int<int64_t>>(st, high);
}

void StdUniformInt(benchmark::State &st, int64_t high)
{
    UniformInt<std::mt19937_64, std::uniform_int_distribution<int64_t>>(st, high);
}

void UniformInt64Fill(benchmark::State &st, int64_t high)
{
    State s;
    std::vector<int64_t> out(st.range(0));
    for (auto _ : st) {
        // Takes the same two bounds as the distributions in UniformInt, but makes one call for the
        // whole buffer. It has no level argument, unlike the call in BoundedFillAt.
        prngcore_uniform_int64_fill(s.mt, &s.mti, 0, high - 1, out.data(),
                                    static_cast<long>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// The bounded fill of one span on one level.
void BoundedFillAt(benchmark::State &st, int level, uint64_t span)
{
    State s;
    std::vector<uint64_t> out(st.range(0));
    for (auto _ : st) {
        // span is the largest value wanted, one less than the number of values: 999 for [0, 1000).
        // For [0, 2^63 + 1) it is 2^63; the number of values, 2^63 + 1, leaves 2^63 - 1 of the
        // 2^64 possible draws over, which is the near half that gets rejected.
        prngcore_bounded_fill_at(level, s.mt, &s.mti, span, out.data(),
                                 static_cast<long>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Shuffles of n 64-bit integers in place; the array is set up once and shuffled again each time.
template <class Shuffle>
void ShuffleOf(benchmark::State &st, Shuffle shuffle)
{
    std::vector<int64_t> x(st.range(0));
    // Fills in 0 to n - 1 once, untimed. Each pass then shuffles the order that the last one left,
    // so no time goes on restoring the array.
    std::iota(x.begin(), x.end(), 0);
    for (auto _ : st) {
        shuffle(x);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void CShuffle(benchmark::State &st)
{
    State s;
    ShuffleOf(st, [&s](std::vector<int64_t> &x) {
        // The C function learns the element size at run time from its last argument, which must
        // match the vector's element type. The two C++ shuffles get the type from their iterators.
        prngcore_shuffle(s.mt, &s.mti, x.data(), x.size(), sizeof(int64_t));
    });
}

void EngineShuffle(benchmark::State &st)
{
    prngcore::mt64 g(kSeed);
    ShuffleOf(st, [&g](std::vector<int64_t> &x) { prngcore::shuffle(x.begin(), x.end(), g); });
}

void StdShuffle(benchmark::State &st)
{
    std::mt19937_64 g(kSeed);
    ShuffleOf(st, [&g](std::vector<int64_t> &x) { std::shuffle(x.begin(), x.end(), g); });
}

// The level must be one that prngcore_level_supported accepts; register_benchmarks checks this
// before it adds the row, and nothing checks it here.
void ExponentialFill(benchmark::State &st, int level)
{
    State s;
    std::vector<double> out(st.range(0));
    for (auto _ : st) {
        prngcore_exponential_fill_at(level, s.mt, &s.mti, out.data(),
                                     static_cast<long>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class Engine, class Distribution>
void Exponential(benchmark::State &st)
{
    Engine g(kSeed);
    // Default constructed; for std::exponential_distribution that means a rate of 1.
    Distribution exponential;
    std::vector<double> out(st.range(0));
    for (auto _ : st) {
        for (auto &v : out)
            v = exponential(g);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Normal deviates one at a time, ours on mt64 and <random>'s on std::mt19937_64, standard or
// scaled.
template <class Engine, class Distribution>
void Normal(benchmark::State &st, double mean, double stddev)
{
    Engine g(kSeed);
    // One object serves the whole run. A normal distribution may make deviates in pairs and keep
    // the second for the next call, so building it inside the loop could throw half the work away
    // and time something else.
    Distribution normal(mean, stddev);
    std::vector<double> out(st.range(0));
    for (auto _ : st) {
        for (auto &v : out)
            v = normal(g);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// A distribution of the parameters `a` one value at a time over Engine, into a buffer: ours on
// std::mt19937_64 beside <random>'s on it pays for the same draws.
template <class Engine, class Distribution, class... A>
void OneValueAtATime(benchmark::State &st, A... a)
{
    Engine g(kSeed);
    // With an empty pack this is still an object, value-initialised, and not the declaration of a
    // function. The rows without parameters, such as random_distribution and
    // standard_cauchy_distribution, rely on that.
    Distribution d(a...);
    // Holds double for every law. The Poisson rows draw long long, and the cast in the loop brings
    // them to the same buffer type, for ours and <random>'s alike.
    std::vector<double> out(st.range(0));
    for (auto _ : st) {
        for (auto &v : out)
            v = static_cast<double>(d(g));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// One of prngcore_sample's two paths for k = n / range(1) of n = range(0), as prngcore_sample
// takes it: its memory from malloc, set up, then k steps over 64-bit draws ahead.
void SamplePath(benchmark::State &st, bool dense)
{
    namespace d = prngcore::integers_detail;
    const auto n = static_cast<uint64_t>(st.range(0));
    // Integer division, so k is rounded down: n = 1000 with a ratio of 16 gives k = 62.
    // SampleSizes offers only pairs with k of at least 1.
    const uint64_t k = n / static_cast<uint64_t>(st.range(1));
    prngcore::mt64 g(kSeed);
    // Made once outside the loop, so the generator and whatever the adapter holds carry over from
    // one sample to the next.
    d::EngineDraws<prngcore::mt64> draws{g};
    std::vector<uint64_t> out(k);
    for (auto _ : st) {
        // Goes back to the start of the buffer in each iteration. emit writes through it and moves
        // it on without a bounds check, and out has room for exactly k values, so a path must not
        // emit more than k.
        uint64_t *o = out.data();
        const auto emit = [&o](uint64_t v) { *o++ = v; };
        if (dense) {
            // n words whatever k is: for n = 10^7 that is 80,000,000 bytes, even when k is only
            // 10^4. The allocation sits inside the loop because it is part of this path's cost.
            auto *scratch = static_cast<uint64_t *>(std::malloc(n * sizeof(uint64_t)));
            d::sample_dense(draws, n, k, scratch, emit);
            std::free(scratch);
        } else {
            // The table's size follows from k alone, while the dense path's scratch follows from
            // n. This is why the rows vary n / k as well as n.
            const std::size_t slots = d::sample_table_slots(k);
            auto *table = static_cast<d::SampleSlot *>(std::malloc(slots * sizeof(d::SampleSlot)));
            // malloc leaves the memory indeterminate, so every slot must be marked empty before
            // sample_hashed looks at the table. This pass is timed too, and grows with the number
            // of slots.
            for (std::size_t s = 0; s < slots; ++s)
                table[s] = {d::kEmptySlot, 0};
            d::sample_hashed(draws, n, k, table, slots, emit);
            std::free(table);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The items are the k values sampled, not the n they are drawn from, so the rate is per value
    // returned.
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(k));
}

// prngcore_sample itself, on the path it chooses.
void Sample(benchmark::State &st)
{
    State s;
    const auto n = static_cast<uint64_t>(st.range(0));
    const uint64_t k = n / static_cast<uint64_t>(st.range(1));
    std::vector<uint64_t> out(k);
    for (auto _ : st) {
        // A nonzero return means that the sample failed; the row is then reported as an error in
        // place of a time that would mean nothing.
        if (prngcore_sample(s.mt, &s.mti, n, out.data(), static_cast<long>(k)) != 0)
            st.SkipWithError("prngcore_sample failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(k));
}

// n from 10^3 to 10^7 and k = n / 2 to n / 1000.
void SampleSizes(benchmark::internal::Benchmark *b)
{
    // The names follow the order of the arguments: range(0) is n and range(1) is n / k, as
    // SamplePath and Sample read them. The largest k is 10^7 / 2 = 5,000,000; the smallest is 1000
    // / 1000 = 1.
    b->ArgNames({"n", "n_over_k"});
    for (int64_t n = 1000; n <= 10000000; n *= 10)
        for (int64_t r : {2, 4, 8, 10, 16, 32, 64, 100, 1000})
            if (n / r >= 1)
                b->Args({n, r});
}

void EngineFill(benchmark::State &st)
{
    prngcore::mt64 g(kSeed);
    std::vector<uint64_t> out(st.range(0));
    for (auto _ : st) {
        // One call for the whole buffer, where EngineDraw makes a call for each value.
        g.fill(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// The fill function is a template argument rather than a run-time one, so the call to it is
// direct. T must be the element type that Fill writes.
template <class T, void (*Fill)(int, uint64_t *, int *, T *, long)>
void BulkAt(benchmark::State &st, int level)
{
    State s;
    std::vector<T> out(st.range(0));
    for (auto _ : st) {
        // The C interface counts in long, and the cast loses nothing: the largest size registered,
        // 10^7, fits even where long has 32 bits.
        Fill(level, s.mt, &s.mti, out.data(), static_cast<long>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Instantiating here hides the element type: Int64n and Real1n have the same signature, so
// register_benchmarks can keep both in one list of function pointers.
void Int64n(benchmark::State &st, int level) { BulkAt<uint64_t, genrand64_int64n_at>(st, level); }
void Real1n(benchmark::State &st, int level) { BulkAt<double, genrand64_real1n_at>(st, level); }

// Independent generators on independent threads: the rate per thread should
// not fall as threads are added (up to the machine's cores).
void Real1nThreads(benchmark::State &st)
{
    bench_notes::label_if_oversubscribed(st);
    // The library runs this function once on each thread, so the state and the buffer are that
    // thread's own and no lock is needed. All threads start from kSeed and so make the same draws,
    // which doesn't matter for speed.
    State s;
    // 65,536 doubles, 512 KiB a thread. The size is fixed because this row varies the number of
    // threads, not n.
    std::vector<double> out(1 << 16);
    for (auto _ : st) {
        genrand64_real1n(s.mt, &s.mti, out.data(), static_cast<long>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts this thread's values only; the library adds up the threads' counts.
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(out.size()));
}

// A jump of 2^128 draws, and an advance by a large 64-bit count: each is a
// fixed cost, whatever the distance.
void Jump(benchmark::State &st)
{
    State s;
    for (auto _ : st) {
        // Jumps on from where the last jump ended, so the state differs each time. No items are
        // set here, and the row's figure is the time of one jump.
        genrand64_jump(s.mt, &s.mti);
        benchmark::DoNotOptimize(s.mt);
    }
}

void AdvanceFar(benchmark::State &st)
{
    State s;
    // A generator of its own for the counts, so that they don't depend on the state being
    // advanced. Its draw is timed as well, but is tiny beside an advance shown in milliseconds.
    std::mt19937_64 counts(kSeed);
    for (auto _ : st) {
        // Setting the top bit puts every count between 2^63 and 2^64 - 1, so no iteration gets a
        // short distance by chance: a draw of 5 becomes 2^63 + 5.
        genrand64_advance(counts() | (1ULL << 63), s.mt, &s.mti);
        benchmark::DoNotOptimize(s.mt);
    }
}

// k * 2^e draws for the offsets of spawned generators, j * 2^(128 + 27 d) with j < 2^27: the time
// grows with e = range(0).
constexpr uint64_t kSpawnIndexMask = (uint64_t{1} << 27) - 1;

void AdvancePow2(benchmark::State &st)
{
    State s;
    std::mt19937_64 counts(kSeed);
    const auto e = static_cast<unsigned>(st.range(0));
    for (auto _ : st) {
        // The mask keeps k below 2^27, and | 1 makes it odd, so never zero: 0 becomes 1 and 6
        // becomes 7. An odd k also adds no further factor of two, which leaves the power of two at
        // exactly e.
        genrand64_advance_pow2((counts() & kSpawnIndexMask) | 1, e, s.mt, &s.mti);
        benchmark::DoNotOptimize(s.mt);
    }
}

void Sizes(benchmark::internal::Benchmark *b)
{
    // Gives 100, 1000 and so on up to 10^7, six sizes. RangeMultiplier must come before Range,
    // which builds its list at once with the multiplier then in force.
    b->ArgName("n")->RangeMultiplier(10)->Range(100, 10000000);
}

// 100 for the smoke run beside the tests, 10^6 for the figures.
void OneAndMillion(benchmark::internal::Benchmark *b) { b->ArgName("n")->Arg(100)->Arg(1000000); }

// Ours beside <random>'s peer of the same law and parameters, both on std::mt19937_64, and ours
// on prngcore::mt64 (the C state function's path).
template <class Ours, class Std, class... A>
void register_beside(const std::string &ours, const std::string &theirs, A... a)
{
    // The first two rows differ only in the engine, the second and third only in the distribution.
    // The row names are plain text passed in by the caller, parameters included, and nothing ties
    // them to a..., so a change to one must be made in the other.
    benchmark::RegisterBenchmark(("prngcore::" + ours + " on prngcore::mt64").c_str(),
                                 OneValueAtATime<prngcore::mt64, Ours, A...>, a...)
        ->Apply(OneAndMillion);
    benchmark::RegisterBenchmark(("prngcore::" + ours + " on std::mt19937_64").c_str(),
                                 OneValueAtATime<std::mt19937_64, Ours, A...>, a...)
        ->Apply(OneAndMillion);
    benchmark::RegisterBenchmark(("std::" + theirs + " on std::mt19937_64").c_str(),
                                 OneValueAtATime<std::mt19937_64, Std, A...>, a...)
        ->Apply(OneAndMillion);
}

// Rows named for what they time, with the level where there is one; the
// bulk fills on every level this build and processor can run.
// The table's distributions and their <random> peers, on prngcore::mt64 and std::mt19937_64.
void register_table_distributions()
{
    // The first element spells out the pair's type, and the rest of the braced list takes its type
    // from that. The shapes lie below 1, slightly above it and far above it, all with scale 1.
    for (auto [label, shape] : {std::pair<const char *, double>{"(0.5, 1)", 0.5}, {"(3, 1)", 3.0},
                                {"(1000, 1)", 1000.0}}) {
        const std::string s = label;
        register_beside<prngcore::gamma_distribution<>, std::gamma_distribution<>>(
            "gamma_distribution" + s, "gamma_distribution" + s, shape, 1.0);
    }
    register_beside<prngcore::chisquare_distribution<>, std::chi_squared_distribution<>>(
        "chisquare_distribution(3)", "chi_squared_distribution(3)", 3.0);
    register_beside<prngcore::standard_t_distribution<>, std::student_t_distribution<>>(
        "standard_t_distribution(4)", "student_t_distribution(4)", 4.0);
    register_beside<prngcore::f_distribution<>, std::fisher_f_distribution<>>(
        "f_distribution(5, 10)", "fisher_f_distribution(5, 10)", 5.0, 10.0);
    register_beside<prngcore::lognormal_distribution<>, std::lognormal_distribution<>>(
        "lognormal_distribution(0, 1)", "lognormal_distribution(0, 1)", 0.0, 1.0);
    register_beside<prngcore::gumbel_distribution<>, std::extreme_value_distribution<>>(
        "gumbel_distribution(0, 1)", "extreme_value_distribution(0, 1)", 0.0, 1.0);
    // Only the shape is passed; std::weibull_distribution then takes its default scale of 1.
    register_beside<prngcore::weibull_distribution<>, std::weibull_distribution<>>(
        "weibull_distribution(1.5)", "weibull_distribution(1.5)", 1.5);
    // No parameters at all, so A is empty. std::cauchy_distribution defaults to location 0 and
    // scale 1, as its row's name says.
    register_beside<prngcore::standard_cauchy_distribution<>, std::cauchy_distribution<>>(
        "standard_cauchy_distribution", "cauchy_distribution(0, 1)");

    using benchmark::RegisterBenchmark;
    using prngcore::mt64;
    using std::mt19937_64;
    // The types after the distribution are the pack A, written out because a function template
    // passed as an argument can't deduce them from the values that follow. Their number and order
    // must match those values.
    RegisterBenchmark("prngcore::uniform_distribution(-2, 3) on prngcore::mt64",
                      OneValueAtATime<mt64, prngcore::uniform_distribution<double>, double, double>,
                      -2.0, 3.0)
        ->Apply(OneAndMillion);
    RegisterBenchmark(
        "prngcore::uniform_distribution(-2, 3) on std::mt19937_64",
        OneValueAtATime<mt19937_64, prngcore::uniform_distribution<double>, double, double>, -2.0,
        3.0)
        ->Apply(OneAndMillion);
    RegisterBenchmark(
        "std::uniform_real_distribution(-2, 3) on std::mt19937_64",
        OneValueAtATime<mt19937_64, std::uniform_real_distribution<double>, double, double>, -2.0,
        3.0)
        ->Apply(OneAndMillion);
    // Only ours on std::mt19937_64 is added here. Its peer, std::normal_distribution on the same
    // engine with the same two parameter pairs, is registered through Normal in
    // register_benchmarks.
    for (auto [label, mean, stddev] : {std::tuple<const char *, double, double>{"(0, 1)", 0.0, 1.0},
                                       {"(2, 3)", 2.0, 3.0}}) {
        const std::string l = label;
        RegisterBenchmark(("prngcore::normal_distribution" + l + " on std::mt19937_64").c_str(),
                          OneValueAtATime<mt19937_64, prngcore::normal_distribution<double>, double,
                                          double>,
                          mean, stddev)
            ->Apply(OneAndMillion);
    }
    RegisterBenchmark(
        "prngcore::exponential_distribution(3) on std::mt19937_64",
        OneValueAtATime<mt19937_64, prngcore::exponential_distribution<double>, double>, 3.0)
        ->Apply(OneAndMillion);
    RegisterBenchmark(
        "std::exponential_distribution(3) on std::mt19937_64",
        OneValueAtATime<mt19937_64, std::exponential_distribution<double>, double>, 3.0)
        ->Apply(OneAndMillion);
    // <random> has no Rayleigh distribution, so this row stands without a peer.
    RegisterBenchmark("prngcore::rayleigh_distribution(2) on std::mt19937_64",
                      OneValueAtATime<mt19937_64, prngcore::rayleigh_distribution<double>, double>,
                      2.0)
        ->Apply(OneAndMillion);
    RegisterBenchmark("prngcore::random_distribution on std::mt19937_64",
                      OneValueAtATime<mt19937_64, prngcore::random_distribution<double>>)
        ->Apply(OneAndMillion);
    // The means lie far apart because the cost of a Poisson draw can depend on its mean. The mean
    // is a double, while the values are long long.
    for (auto [label, mean] : {std::pair<const char *, double>{"(3.5)", 3.5}, {"(40)", 40.0},
                               {"(1e6)", 1e6}}) {
        const std::string m = label;
        RegisterBenchmark(("prngcore::poisson_distribution" + m + " on prngcore::mt64").c_str(),
                          OneValueAtATime<mt64, prngcore::poisson_distribution<long long>, double>,
                          mean)
            ->Apply(OneAndMillion);
        RegisterBenchmark(("prngcore::poisson_distribution" + m + " on std::mt19937_64").c_str(),
                          OneValueAtATime<mt19937_64, prngcore::poisson_distribution<long long>,
                                          double>,
                          mean)
            ->Apply(OneAndMillion);
        RegisterBenchmark(("std::poisson_distribution" + m + " on std::mt19937_64").c_str(),
                          OneValueAtATime<mt19937_64, std::poisson_distribution<long long>, double>,
                          mean)
            ->Apply(OneAndMillion);
    }
}

// Connects the row names to the functions above and picks each row's sizes. The library runs rows
// in the order of registration, so moving a line here moves its row in the output.
void register_benchmarks()
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("std::mt19937_64, one at a time", StdMt19937_64)->Apply(Sizes);
    RegisterBenchmark("genrand64_int64, one at a time", ScalarInt64)->Apply(Sizes);
    RegisterBenchmark("prngcore::mt64, one at a time", EngineDraw)->Apply(Sizes);
    RegisterBenchmark("prngcore::mt64::fill", EngineFill)->Apply(Sizes);
    RegisterBenchmark("uniform_real_distribution on prngcore::mt64", EngineUniformReal)
        ->Apply(Sizes);
    RegisterBenchmark("uniform_real_distribution on std::mt19937_64", StdMt19937_64UniformReal)
        ->Apply(Sizes);
    using Fill = void (*)(benchmark::State &, int);
    // The level loop ends when prngcore_level_name returns null. An unsupported level is skipped
    // rather than taken as the end, so the levels after it are still tried. The later loops over
    // levels work the same way.
    for (auto [name, fill] :
         {std::pair<const char *, Fill>{"genrand64_int64n", Int64n}, {"genrand64_real1n", Real1n}})
        for (int l = 0; prngcore_level_name(l); ++l)
            if (prngcore_level_supported(l))
                RegisterBenchmark((name + (", " + bench_notes::level_label(l))).c_str(), fill, l)
                    ->Apply(Sizes);
    // The label shows the range with its end excluded, and high is that end; the three functions
    // subtract 1 themselves. BoundedFillAt's list further down subtracts it in the table instead.
    for (auto [range, high] : {std::pair<const char *, int64_t>{"[0, 1000)", kSmallRange},
                               {"[0, 10^18)", kLargeRange}}) {
        const std::string on = std::string(", ") + range;
        RegisterBenchmark(("prngcore::uniform_int on prngcore::mt64" + on).c_str(),
                          EngineUniformInt, high)
            ->Apply(OneAndMillion);
        RegisterBenchmark(("std::uniform_int_distribution on std::mt19937_64" + on).c_str(),
                          StdUniformInt, high)
            ->Apply(OneAndMillion);
        RegisterBenchmark(("prngcore_uniform_int64_fill" + on).c_str(), UniformInt64Fill, high)
            ->Apply(OneAndMillion);
    }
    // The two-product kernels, the four-product ones, and a range that rejects nearly half of
    // its candidates.
    for (auto [range, span] : {std::pair<const char *, uint64_t>{"[0, 1000)", kSmallRange - 1},
                               {"[0, 10^18)", kLargeRange - 1},
                               {"[0, 2^63 + 1)", uint64_t{1} << 63}})
        for (int l = 0; prngcore_level_name(l); ++l)
            if (prngcore_level_supported(l))
                RegisterBenchmark(("prngcore_bounded_fill, " + std::string(range) + ", " +
                                   bench_notes::level_label(l))
                                      .c_str(),
                                  BoundedFillAt, l, span)
                    ->Apply(OneAndMillion);
    RegisterBenchmark("prngcore_shuffle, int64", CShuffle)->Apply(OneAndMillion);
    RegisterBenchmark("prngcore::shuffle on prngcore::mt64", EngineShuffle)->Apply(OneAndMillion);
    RegisterBenchmark("std::shuffle on std::mt19937_64", StdShuffle)->Apply(OneAndMillion);
    for (int l = 0; prngcore_level_name(l); ++l)
        if (prngcore_level_supported(l))
            RegisterBenchmark(("prngcore_exponential_fill, " + bench_notes::level_label(l)).c_str(),
                              ExponentialFill, l)
                ->Apply(OneAndMillion);
    RegisterBenchmark("prngcore::exponential_distribution on prngcore::mt64",
                      Exponential<prngcore::mt64, prngcore::exponential_distribution<double>>)
        ->Apply(OneAndMillion);
    RegisterBenchmark("std::exponential_distribution on std::mt19937_64",
                      Exponential<std::mt19937_64, std::exponential_distribution<double>>)
        ->Apply(OneAndMillion);
    // The label goes at the end of the row's name, so the standard case, with an empty one, keeps
    // the bare name.
    for (auto [label, mean, stddev] : {std::tuple<const char *, double, double>{"", 0.0, 1.0},
                                       {", mean 2, stddev 3", 2.0, 3.0}}) {
        RegisterBenchmark(
            (std::string("prngcore::normal_distribution on prngcore::mt64") + label).c_str(),
            Normal<prngcore::mt64, prngcore::normal_distribution<double>>, mean, stddev)
            ->Apply(OneAndMillion);
        RegisterBenchmark(
            (std::string("std::normal_distribution on std::mt19937_64") + label).c_str(),
            Normal<std::mt19937_64, std::normal_distribution<double>>, mean, stddev)
            ->Apply(OneAndMillion);
    }
    register_table_distributions();
    // The last argument is SamplePath's dense flag. Both paths run over the same grid as
    // prngcore_sample below, so the rows show at which n / k the cheaper path changes and whether
    // the function's own choice follows it.
    RegisterBenchmark("prngcore_sample's dense path", SamplePath, true)->Apply(SampleSizes);
    RegisterBenchmark("prngcore_sample's hashed path", SamplePath, false)->Apply(SampleSizes);
    RegisterBenchmark("prngcore_sample", Sample)->Apply(SampleSizes);
    // Runs with 1, 2, 4 and 8 threads. Wall-clock time is used because CPU time wouldn't show
    // threads waiting for a core.
    RegisterBenchmark("genrand64_real1n, a generator a thread", Real1nThreads)
        ->ThreadRange(1, 8)
        ->UseRealTime();
    RegisterBenchmark("genrand64_jump, 2^128 draws", Jump)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("genrand64_advance, a random 64-bit count", AdvanceFar)
        ->Unit(benchmark::kMillisecond);
    // Both exponents have the form 128 + 27 d: 155 is d = 1 and 965 is d = 31, since 27 * 31 =
    // 837. They give a near and a far case of a time that grows with e.
    RegisterBenchmark("genrand64_advance_pow2, k * 2^e draws", AdvancePow2)
        ->ArgName("e")
        ->Arg(155)
        ->Arg(965)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

// Registration is handed over as a function, so bench_notes::run decides when the rows are added;
// its result becomes the exit status.
int main(int argc, char **argv) { return bench_notes::run(argc, argv, register_benchmarks); }
