// The console's output at its 1 MiB budget: 100,000 lines of 80 bytes added
// to a full output (each one pushes the oldest out), with a ScrollBy after
// each while the view looks at older lines (so every add moves the scroll
// too), beside pushing and popping the same strings on a std::deque. The
// totals are kept as lines come and go: no step walks the list.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "consoletest/BareConsole.h"

namespace {

constexpr int LinesAdded = 100'000;
constexpr std::size_t LineBytes = 80;
const std::string Line(LineBytes, 'x');

void BM_ConsoleOutputPastBudget(benchmark::State& state) {
    mrth::test::BareConsole console(30);
    while (console.TotalText() + LineBytes <= mrth::DevConsole::OutputBudgetBytes)
        console.AddOutputLine(Line, mrth::ConsoleLevel::Info);
    for (auto _ : state) {
        for (int i = 0; i < LinesAdded; ++i) {
            console.AddOutputLine(Line, mrth::ConsoleLevel::Info);
            console.ScrollBy(i % 2 == 0 ? 1 : -1);
        }
        benchmark::DoNotOptimize(console.Scroll());
    }
    state.SetItemsProcessed(state.iterations() * LinesAdded);
}
BENCHMARK(BM_ConsoleOutputPastBudget)->Unit(benchmark::kMillisecond);

void BM_DequePushPopReference(benchmark::State& state) {
    std::deque<std::string> lines;
    std::size_t total = 0;
    while (total + LineBytes <= mrth::DevConsole::OutputBudgetBytes) {
        lines.push_front(Line);
        total += LineBytes;
    }
    for (auto _ : state) {
        for (int i = 0; i < LinesAdded; ++i) {
            lines.push_front(Line);
            lines.pop_back();
        }
        benchmark::DoNotOptimize(lines.front().data());
    }
    state.SetItemsProcessed(state.iterations() * LinesAdded);
}
BENCHMARK(BM_DequePushPopReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
