// The heap front against the bare run-time allocator, and the code page
// conversions against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"

namespace {

// Each block is given back before the next is asked for, so at most one is live and the figure is
// for an allocate and free pair. A block from AllocateAligned must go back through
// AllocatorStack::Free.
void BM_HeapFront(benchmark::State& state) {
    const auto size = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        void* block = mrth::AllocateAligned(size, 16);
        benchmark::DoNotOptimize(block);
        mrth::AllocatorStack::Free(block);
    }
}
// Runs at 16, 64, 256, 1024 and 4096 bytes; BM_PosixMemalign uses the same sizes so that the rows
// pair up.
BENCHMARK(BM_HeapFront)->RangeMultiplier(4)->Range(16, 4096);

void BM_PosixMemalign(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* block = nullptr;
        // The call reports failure through its return value, not errno. The alignment of 16 meets
        // its rule of a power of two that is a multiple of the pointer size.
        if (posix_memalign(&block, 16, size) != 0) state.SkipWithError("posix_memalign");
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_PosixMemalign)->RangeMultiplier(4)->Range(16, 4096);

// The fixed seed makes the text the same in every run and in all three benchmarks that use it.
std::string GameText(std::size_t bytes) {
    // Mostly ASCII with some accented and euro characters, as chat text is.
    std::mt19937 random(7);
    std::string text(bytes, ' ');
    for (auto& c : text) {
        const auto r = random() % 100;
        // Out of 100 draws, 0 to 89 give a letter (30 gives 'e'), 90 to 96 the byte for an
        // accented e, and 97 to 99 the euro sign. Those last two take two and three bytes in
        // UTF-8, so the converted text is about 1.13 times as long.
        c = r < 90 ? static_cast<char>('a' + r % 26) : r < 97 ? '\xE9' : '\x80';
    }
    return text;
}

void BM_Cp1252ToUtf8(benchmark::State& state) {
    const std::string text = GameText(1 << 20);
    std::string out;
    for (auto _ : state) {
        mrth::Cp1252ToUtf8(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Cp1252ToUtf8);

void BM_Utf8ToCp1252(benchmark::State& state) {
    std::string utf8;
    mrth::Cp1252ToUtf8(GameText(1 << 20), utf8);
    std::string out;
    for (auto _ : state) {
        mrth::Utf8ToCp1252(utf8, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts UTF-8 bytes read, which are more than the characters converted, so this rate isn't
    // per character as the one in BM_Cp1252ToUtf8 is.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_Utf8ToCp1252);

void BM_MemcpyReference(benchmark::State& state) {
    const std::string text = GameText(1 << 20);
    std::vector<char> out(text.size());
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemcpyReference);

}  // namespace

BENCHMARK_MAIN();
