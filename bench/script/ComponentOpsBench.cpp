// Cheap component queries (ops 1500-1505 and 1600-1611, each result popped)
// through the dispatcher, beside reading the same fields in a plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/NullScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace {

using namespace mrth::tarnwick;

// Times 18 component queries a round, 1000 rounds a run, once as a script and once as direct field
// reads. The script is put together as text, assembled, decoded and placed in the loader's cache
// under id 1, which the event's first argument names; its ops then work on the component in active
// slot 0. Both sides take their component from queried() and use the same rate formula, so their
// queries per second compare directly.
constexpr std::int32_t Rounds = 1000;
// Six ops from 1500 to 1505 and twelve from 1600 to 1611 make 18. The direct loop has to read 18
// fields as well, or the two rates stop counting the same thing.
constexpr std::int32_t QueriesPerRound = 18;

std::shared_ptr<Component> queried() {
    auto c = std::make_shared<Component>(0x10000);
    c->x = 1, c->y = 2, c->width = 3, c->height = 4, c->parentId = 5, c->scrollX = 6;
    c->scrollY = 7, c->scrollWidth = 8, c->scrollHeight = 9, c->colour = 10;
    c->text = "a label";
    return c;
}

void BM_ComponentQueriesThroughTheVm(benchmark::State& state) {
    NullScriptHost host;
    ScriptLoader loader;
    ScriptVM vm(loader, host);
    installMathsTextChatAndDatabaseOps(vm);
    std::string body;
    for (std::int32_t op = 1500; op <= 1505; ++op)
        body += "op " + std::to_string(op) + " 0\npop_int\n";
    // Op 1602 is the one here that leaves a string, so it needs pop_string. Popping each result at
    // once keeps both stacks level over the 1000 rounds.
    for (std::int32_t op = 1600; op <= 1611; ++op)
        body += "op " + std::to_string(op) + (op == 1602 ? " 0\npop_string\n" : " 0\npop_int\n");
    const std::string text = ".ints 1 0\nL:\nload_int 0\npush_int " + std::to_string(Rounds) +
                             "\nbranch_ge E\n" + body +
                             "load_int 0\npush_int 1\nop 4000 0\nstore_int 0\njump L\nE:\nreturn";
    std::string error;
    auto script = ClientScript::decode(mrth::test::AssembleScriptOrDie(text), error);
    // Set before the move below, after which script must not be used.
    script->key = 1;
    loader.cache().put(1, std::move(script));
    ScriptEvent event;
    event.args.emplace_back(1);
    const ComponentHandle component = queried();
    for (auto _ : state) {
        vm.activeComponents[0] = component;
        vm.runScriptEvent(event);
    }
    if (vm.status.Code() != 0) state.SkipWithError("the run failed");
    state.counters["queries/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Rounds * QueriesPerRound,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComponentQueriesThroughTheVm);

// The reference: the same fields read directly, each one kept.
void BM_ComponentFieldsDirect(benchmark::State& state) {
    const ComponentHandle component = queried();
    for (auto _ : state) {
        for (std::int32_t round = 0; round < Rounds; ++round) {
            const Component& c = *component;
            benchmark::DoNotOptimize(c.x);
            benchmark::DoNotOptimize(c.y);
            benchmark::DoNotOptimize(c.width);
            benchmark::DoNotOptimize(c.height);
            benchmark::DoNotOptimize(c.hidden);
            benchmark::DoNotOptimize(c.parentId);
            benchmark::DoNotOptimize(c.scrollX);
            benchmark::DoNotOptimize(c.scrollY);
            // Copied, not referenced, so that this side also pays for producing a string of its
            // own.
            std::string text = c.text;
            benchmark::DoNotOptimize(text);
            benchmark::DoNotOptimize(c.scrollWidth);
            benchmark::DoNotOptimize(c.scrollHeight);
            benchmark::DoNotOptimize(c.modelZoom);
            benchmark::DoNotOptimize(c.modelAngleX);
            benchmark::DoNotOptimize(c.modelAngleY);
            benchmark::DoNotOptimize(c.modelAngleZ);
            benchmark::DoNotOptimize(c.transparency);
            benchmark::DoNotOptimize(c.transparency2);
            benchmark::DoNotOptimize(c.colour);
            // Makes the compiler assume memory has changed, so the fields are loaded again in the
            // next round instead of being read once before the loop.
            benchmark::ClobberMemory();
        }
    }
    state.counters["queries/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Rounds * QueriesPerRound,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComponentFieldsDirect);

}  // namespace

BENCHMARK_MAIN();
