// The op groups' costly paths: the item search (op 4210) over 30,000
// definitions beside a plain substring scan of the same lowered names, and
// chat-length texts joined by op 4101 beside std::string append.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/NullScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ErrorReporter.h"

namespace {

using namespace mrth::tarnwick;

// Two pairs of benchmarks, each setting a client operation beside a plain C++ loop that does
// similar work. For the search, Items encodes 30,000 generated definitions and installs them as
// the global ObjType context, while the reference scans lowercase copies of the same names from
// itemName(). For joining, a script appends the same text 100 times inside the VM, and the
// reference appends it to a std::string. Setup stays outside the timed loops, and each pair
// reports its rate in the same unit.
constexpr std::int32_t ItemCount = 30000;
constexpr const char* SearchText = "rune";

const char* const Words[] = {"Bronze", "Iron", "Steel", "Rune", "Oak", "Willow", "Maple"};
const char* const Kinds[] = {"sword", "shield", "axe", "bar", "logs", "helm", "boots", "ring"};

// The word changes with every i and the kind after every 7, so a word and kind pair comes back
// after 56 names. For i = 136: 136 % 7 = 3 and (136 / 7) % 8 = 3, giving "Rune bar 136".
std::string itemName(std::int32_t i) {
    return std::string(Words[i % 7]) + " " + Kinds[(i / 7) % 8] + " " + std::to_string(i);
}

struct Items {
    Items() {
        std::vector<mrth::test::ConfigFile> files;
        for (std::int32_t i = 0; i < ItemCount; ++i) {
            mrth::test::ObjTypeRecord record;
            record.name = itemName(i);
            record.tradeable = true;
            files.push_back({10, i, mrth::test::EncodeObjType(record)});
        }
        config = std::make_unique<mrth::test::InMemoryConfigArchive>(files);
        setObjTypeContext(&config->archive(), nullptr, true);
    }
    // Runs before config is destroyed, so the global context never keeps a pointer to a dead
    // archive.
    ~Items() { setObjTypeContext(nullptr, nullptr, true); }
    std::unique_ptr<mrth::test::InMemoryConfigArchive> config;
};

// Matches only one name in 7 x 35: within the 250 limit.
void BM_ItemSearch(benchmark::State& state) {
    // Declared first and so destroyed last: the definitions stay installed for the whole life of
    // the client.
    Items items;
    mrth::ErrorReporter reporter;
    Client client(reporter);
    const std::string text = std::string(SearchText) + " bar 1";
    for (auto _ : state) {
        client.searchItemNames(text, false);
        benchmark::DoNotOptimize(client.itemSearchCount());
    }
    if (client.itemSearchCount() <= 0) state.SkipWithError("nothing found");
    state.counters["items/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * ItemCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ItemSearch);

// The reference: the lowered names already in memory, scanned for the text.
void BM_LoweredNameScan(benchmark::State& state) {
    std::vector<std::string> names;
    names.reserve(ItemCount);
    for (std::int32_t i = 0; i < ItemCount; ++i) {
        std::string name = itemName(i);
        // Lowers only A to Z by adding 32 ('R', 82, becomes 'r', 114); digits and spaces pass
        // through. The search text is lowercase, so without this step "Rune" would not match.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        names.push_back(std::move(name));
    }
    const std::string text = std::string(SearchText) + " bar 1";
    for (auto _ : state) {
        std::int32_t found = 0;
        // Adds 1 for each name holding the text. "rune bar 1" needs i % 56 == 24 and a number that
        // starts with 1: 2 names in the hundreds, 18 in the thousands and 178 from 10000 to 19999,
        // so 198 in all.
        for (const std::string& name : names) found += name.find(text) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
    state.counters["items/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * ItemCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoweredNameScan);

constexpr std::int32_t Joins = 100;
const std::string ChatText(80, 'x');

// 100 joins of an 80-character text onto a growing text, per run.
void BM_VmConcatenate(benchmark::State& state) {
    NullScriptHost host;
    ScriptLoader loader;
    ScriptVM vm(loader, host);
    installMathsTextChatAndDatabaseOps(vm);
    // The first push_string stands before label L and runs once; each round then pushes the chat
    // text and joins it on, leaving a single growing string on the stack.
    std::string text = ".ints 1 0\npush_string \"\"\nL:\nload_int 0\npush_int " +
                       std::to_string(Joins) + "\nbranch_ge E\npush_string \"" + ChatText +
                       "\"\nop 4101 0\nload_int 0\npush_int 1\nop 4000 0\nstore_int 0\njump L\n"
                       "E:\nreturn";
    std::string error;
    auto script = ClientScript::decode(mrth::test::AssembleScriptOrDie(text), error);
    script->key = 1;
    loader.cache().put(1, std::move(script));
    ScriptEvent event;
    event.args.emplace_back(1);
    for (auto _ : state) {
        vm.runScriptEvent(event);
        benchmark::DoNotOptimize(vm.stringStack[0].size());
    }
    // 100 joins of 80 characters must leave 8000. Only the last run's string is checked, outside
    // the timed loop.
    if (vm.status.Code() != 0 || vm.stringStack[0].size() != ChatText.size() * Joins)
        state.SkipWithError("wrong result");
    state.counters["joins/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * Joins,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmConcatenate);

void BM_StringAppend(benchmark::State& state) {
    for (auto _ : state) {
        // Created afresh in each run, so the cost of growing the buffer is paid every time.
        std::string joined;
        for (std::int32_t i = 0; i < Joins; ++i) joined += ChatText;
        benchmark::DoNotOptimize(joined.size());
    }
    state.counters["joins/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * Joins,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StringAppend);

}  // namespace

BENCHMARK_MAIN();
