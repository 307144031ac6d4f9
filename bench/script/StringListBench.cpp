// The list search of op 7408 over 1,000 items: patterns with and without
// case folding beside an exact-compare scan of the same list, and the
// many-star pattern that a backtracking matcher would take exponential time
// on, against one item of 1,000 'a'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "web/StringList.h"

namespace {

using mrth::tarnwick::StringList;

StringList thousandNames() {
    StringList list;
    for (int i = 0; i < 1000; ++i) list.texts.push_back("Player name " + std::to_string(i));
    return list;
}

// The last item, so every scan reads the whole list.
constexpr const char* Last = "Player name 999";

void BM_ExactScanReference(benchmark::State& state) {
    const StringList list = thousandNames();
    const std::string wanted = Last;
    for (auto _ : state) {
        const bool found =
            std::find(list.texts.begin(), list.texts.end(), wanted) != list.texts.end();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ExactScanReference);

void BM_ContainsExact(benchmark::State& state) {
    const StringList list = thousandNames();
    for (auto _ : state) benchmark::DoNotOptimize(list.contains(Last, false));
}
BENCHMARK(BM_ContainsExact);

void BM_ContainsPattern(benchmark::State& state) {
    const StringList list = thousandNames();
    for (auto _ : state) benchmark::DoNotOptimize(list.contains("Player*99#", true));
}
BENCHMARK(BM_ContainsPattern);

void BM_ContainsPatternIgnoreCase(benchmark::State& state) {
    const StringList list = thousandNames();
    for (auto _ : state) benchmark::DoNotOptimize(list.containsIgnoreCase("PLAYER*99#", true));
}
BENCHMARK(BM_ContainsPatternIgnoreCase);

void BM_ManyStarsOnALongItem(benchmark::State& state) {
    StringList list;
    list.texts.emplace_back(1000, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(list.contains("*a*a*a*a*b", true));
}
BENCHMARK(BM_ManyStarsOnALongItem);

}  // namespace

BENCHMARK_MAIN();
