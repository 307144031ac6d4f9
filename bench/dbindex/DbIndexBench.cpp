// Database index lookups and typed values beside plain references: find on
// field maps of 10,000 int and 10,000 text keys against std::lower_bound
// over sorted vectors of the same keys, and the copy and hash of an int and
// of a 24-byte text value against a std::variant copy and std::hash.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "cachebuilder/DbRecords.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/config/DbIndex.h"
#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t KeyCount = 10000;
// The number of prepared lookups, which the loops cycle through. As a constant power of two, it
// lets the modulo on an unsigned index become a mask instead of a division.
constexpr std::size_t StreamLength = 1 << 12;
// Longer than the inline buffer of the common std::string implementations, so copying it as a
// std::string allocates.
const std::string TextOf24 = "twenty-four characters!!";

// Distinct for each i, and the largest product, 9999 * 7919 = 79182081, fits 32 bits. Text order
// is not the order of i: "key 15838" (i = 2) sorts before "key 7919" (i = 1).
std::string TextKey(std::int32_t i) {
    return "key " + std::to_string(i * 7919);
}

// One field map of 10,000 int keys, one of 10,000 text keys.
DbIndex BuildIndex() {
    initVarTypeCodecs();
    mrth::test::DbIndexFile file;
    file.fields.resize(2);
    file.fields[0].keyType = 0;
    file.fields[1].keyType = 2;
    // Both fields map key number i to the single value i. The int keys are the multiples of 3 from
    // 0 to 29997, so a lookup must multiply its pick by 3 to hit.
    for (std::int32_t i = 0; i < KeyCount; ++i) {
        file.fields[0].entries.push_back({mrth::test::DbCell{i * 3}, {i}});
        file.fields[1].entries.push_back({mrth::test::DbCell{TextKey(i)}, {i}});
    }
    const std::vector<std::uint8_t> bytes = mrth::test::EncodeDbIndex(file);
    auto buffer = SharedBuffer::create(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer->data());
    DbIndex index;
    // A refused decode ends the program, so that no benchmark times lookups in an index that
    // failed to load.
    if (!index.decode(*buffer)) std::abort();
    return index;
}

// Built on the first call and then shared by both find benchmarks, which fetch it before their
// timed loops.
const DbIndex& Index() {
    static const DbIndex index = BuildIndex();
    return index;
}

// The fixed seed gives the same sequence on each call, so the index and its reference look up the
// same keys in the same order.
std::vector<std::int32_t> Picks() {
    mrth::test::SeededRandom random(7);
    std::vector<std::int32_t> picks(StreamLength);
    for (auto& pick : picks) pick = static_cast<std::int32_t>(random.below(KeyCount));
    return picks;
}

void BM_DbIndexFindInt(benchmark::State& state) {
    const DbIndex& index = Index();
    // The keys are made up front to keep their construction out of the timing.
    std::vector<TypedValue> keys;
    for (const std::int32_t pick : Picks()) keys.emplace_back(pick * 3);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.find(keys[i++ % StreamLength], 0).data());
    }
}
BENCHMARK(BM_DbIndexFindInt);

void BM_LowerBoundInt(benchmark::State& state) {
    std::vector<std::int32_t> sorted;
    for (std::int32_t i = 0; i < KeyCount; ++i) sorted.push_back(i * 3);
    std::vector<std::int32_t> keys;
    for (const std::int32_t pick : Picks()) keys.push_back(pick * 3);
    std::size_t i = 0;
    for (auto _ : state) {
        // Dereferencing the result is valid only because each key is present in the vector; for a
        // key above the last one lower_bound would return end().
        benchmark::DoNotOptimize(
            &*std::lower_bound(sorted.begin(), sorted.end(), keys[i++ % StreamLength]));
    }
}
BENCHMARK(BM_LowerBoundInt);

void BM_DbIndexFindText(benchmark::State& state) {
    const DbIndex& index = Index();
    std::vector<TypedValue> keys;
    // The string from TextKey dies at the end of this statement, so the key has to hold its own
    // copy of the text.
    for (const std::int32_t pick : Picks()) keys.emplace_back(std::string_view(TextKey(pick)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.find(keys[i++ % StreamLength], 1).data());
    }
}
BENCHMARK(BM_DbIndexFindText);

void BM_LowerBoundText(benchmark::State& state) {
    std::vector<std::string> sorted;
    for (std::int32_t i = 0; i < KeyCount; ++i) sorted.push_back(TextKey(i));
    // Needed because TextKey does not rise with i in text order, and lower_bound requires a sorted
    // range. The int vector is filled in ascending order and needs no sort.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> keys;
    for (const std::int32_t pick : Picks()) keys.push_back(TextKey(pick));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            &*std::lower_bound(sorted.begin(), sorted.end(), keys[i++ % StreamLength]));
    }
}
BENCHMARK(BM_LowerBoundText);

void BM_TypedValueCopyHashInt(benchmark::State& state) {
    // Repeated here because this benchmark does not go through Index(), and a filtered run may
    // execute it alone.
    initVarTypeCodecs();
    const TypedValue value(12345);
    for (auto _ : state) {
        const TypedValue copy = value;
        benchmark::DoNotOptimize(copy.hash());
    }
}
BENCHMARK(BM_TypedValueCopyHashInt);

using Variant = std::variant<std::int32_t, std::int64_t, std::string>;

void BM_VariantCopyHashInt(benchmark::State& state) {
    const Variant value(std::int32_t{12345});
    for (auto _ : state) {
        const Variant copy = value;
        benchmark::DoNotOptimize(std::hash<Variant>()(copy));
    }
}
BENCHMARK(BM_VariantCopyHashInt);

void BM_TypedValueCopyHashText(benchmark::State& state) {
    initVarTypeCodecs();
    const TypedValue value{std::string_view(TextOf24)};
    for (auto _ : state) {
        const TypedValue copy = value;
        benchmark::DoNotOptimize(copy.hash());
    }
}
BENCHMARK(BM_TypedValueCopyHashText);

void BM_VariantCopyHashText(benchmark::State& state) {
    const Variant value(TextOf24);
    for (auto _ : state) {
        // The copy is made and destroyed in each iteration, so the string's allocation and release
        // are part of the time.
        const Variant copy = value;
        benchmark::DoNotOptimize(std::hash<Variant>()(copy));
    }
}
BENCHMARK(BM_VariantCopyHashText);

}  // namespace

BENCHMARK_MAIN();
