// The interpreter loop: an arithmetic loop (local loads and stores,
// compare-and-branch, add, multiply, modulo) run by the VM with every check
// on, beside the same loop in an embedded Lua 5.4 and in plain C++; and
// gosub/return pairs with four ints and two strings (the Lua side in
// ScriptProgramsBench.cpp, with the other programs).
// The maths ops are the client's own op group.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "ScriptBenchRig.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t LoopIterations = 1000;
constexpr std::int32_t Modulus = 1000003;
// Instructions the VM runs per loop iteration (see LoopScript).
constexpr std::int32_t InstructionsPerIteration = 16;

const char* const LoopScript = R"(.ints 2 0
L:
load_int 0
push_int 1000
branch_ge E
load_int 1
load_int 0
push_int 7
op 4002 0
op 4000 0
push_int 1000003
op 4011 0
store_int 1
load_int 0
push_int 1
op 4000 0
store_int 0
jump L
E:
load_int 1
return)";

const char* const LuaLoop = R"(
local acc = 0
local i = 0
while i < 1000 do
  acc = (acc + i * 7) % 1000003
  i = i + 1
end
return acc)";

using Vm = mrth::bench::VmRig<>;

std::int32_t expectedLoopResult() {
    std::int64_t acc = 0;
    for (std::int64_t i = 0; i < LoopIterations; ++i) acc = (acc + i * 7) % Modulus;
    return static_cast<std::int32_t>(acc);
}

void BM_VmArithmeticLoop(benchmark::State& state) {
    Vm rig;
    rig.add(1, LoopScript);
    ScriptEvent event;
    event.args.emplace_back(1);
    for (auto _ : state) {
        rig.vm.runScriptEvent(event);
        benchmark::DoNotOptimize(rig.vm.intStack[0]);
    }
    if (rig.vm.status.Code() != 0 || rig.vm.intStack[0] != expectedLoopResult())
        state.SkipWithError("wrong result");
    mrth::bench::countRate(state, "loop_iter/s", LoopIterations);
    mrth::bench::countRate(state, "instr/s", LoopIterations * InstructionsPerIteration);
}
BENCHMARK(BM_VmArithmeticLoop);

void BM_LuaArithmeticLoop(benchmark::State& state) {
    mrth::bench::LuaRig lua;
    mrth::bench::runLuaInt(state, lua, LuaLoop, expectedLoopResult(), "loop_iter/s",
                           LoopIterations);
}
BENCHMARK(BM_LuaArithmeticLoop);

void BM_PlainLoop(benchmark::State& state) {
    std::int32_t limit = LoopIterations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(limit);
        std::int32_t acc = 0;
        for (std::int32_t i = 0; i < limit; ++i) {
            acc = (acc + i * 7) % Modulus;
            benchmark::DoNotOptimize(acc);
        }
    }
    mrth::bench::countRate(state, "loop_iter/s", LoopIterations);
}
BENCHMARK(BM_PlainLoop);

// 1000 calls a run, each with four ints and two strings.
void BM_VmGosubReturn(benchmark::State& state) {
    Vm rig;
    rig.add(2, ".ints 4 4\n.strings 2 2\nreturn");
    rig.add(1, R"(.ints 1 0
L:
load_int 0
push_int 1000
branch_ge E
push_int 1
push_int 2
push_int 3
push_int 4
push_string "short"
push_string "texts"
gosub 2
load_int 0
push_int 1
op 4000 0
store_int 0
jump L
E:
return)");
    ScriptEvent event;
    event.args.emplace_back(1);
    for (auto _ : state) {
        rig.vm.runScriptEvent(event);
        benchmark::DoNotOptimize(rig.vm.frameDepth);
    }
    if (rig.vm.status.Code() != 0) state.SkipWithError("run failed");
    mrth::bench::countRate(state, "gosub/s", LoopIterations);
}
BENCHMARK(BM_VmGosubReturn);

// The client runs scripts in a process of many threads, where every
// shared handle's count changes atomically: so does this one.
const bool ManyThreads = [] {
    std::thread([] {}).join();
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
