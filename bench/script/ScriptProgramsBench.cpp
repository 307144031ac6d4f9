// What interface scripts do, each program run by the VM beside the same
// program in an embedded Lua 5.4, the result checked on both sides:
// calls and returns between scripts, texts built from words and numbers,
// local array reads and writes, and component ops through the dispatcher
// (the Lua program calls C functions doing the same component work through
// the same services). Both sides loop with a compare and a branch, as the
// script compiler writes loops.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ScriptBenchRig.h"
#include "tarnwick/morvith3/interface/Component.h"

namespace {

using namespace mrth::tarnwick;
using mrth::bench::LuaRig;
using mrth::bench::VmRig;

// Each program exists twice, as VM assembly and as a Lua chunk, and an expected value worked out
// apart from both checks them. The VM side adds its scripts to a rig and runs script 1, whose
// result is left at the bottom of the int or string stack; the Lua side loads a chunk once and
// calls it in each iteration. Results are compared only after the timed loop, and rates count 1000
// rounds a run. The programs carry 1000, 1000003 and 65536 as literals, so a change to the
// constants here must be repeated in their texts.
constexpr std::int32_t Rounds = 1000;
constexpr std::int32_t CalleeModulus = 1000003;

void countRounds(benchmark::State& state, const char* name) {
    mrth::bench::countRate(state, name, Rounds);
}

// Fills in Rounds for the rig's function of the same name. Argument-dependent lookup finds that
// one too, through LuaRig, and the number of arguments tells them apart.
void runLuaInt(benchmark::State& state, LuaRig& lua, const char* chunk, std::int64_t expected,
               const char* counter) {
    mrth::bench::runLuaInt(state, lua, chunk, expected, counter, Rounds);
}

// Runs script 1, checking its int result once the loop is done.
void runVmInt(benchmark::State& state, VmRig<>& rig, std::int32_t expected, const char* counter) {
    for (auto _ : state) {
        rig.run(1);
        benchmark::DoNotOptimize(rig.vm.intStack[0]);
    }
    // Looks at the state left by the last run, so the check adds nothing to the timed loop.
    if (rig.vm.status.Code() != 0 || rig.vm.intStack[0] != expected)
        state.SkipWithError("wrong result");
    countRounds(state, counter);
}

// --- Calls and returns: acc = f(acc, i, 7) with f = (a + b * c) % m ---

const char* const VmCallee = R"(.ints 3 3
load_int 0
load_int 1
load_int 2
op 4002 0
op 4000 0
push_int 1000003
op 4011 0
return)";

// Pushes acc, i and 7 in that order, which become the callee's locals 0, 1 and 2. The callee
// multiplies the top two, adds the first and takes the modulus, and its one result is stored back
// as acc: after i = 1 it is 7, after i = 2 it is 21. Neither local is set before it is read, so
// the program relies on both starting at 0.
const char* const VmCaller = R"(.ints 2 0
L:
load_int 0
push_int 1000
branch_ge E
load_int 1
load_int 0
push_int 7
gosub 2
store_int 1
load_int 0
push_int 1
op 4000 0
store_int 0
jump L
E:
load_int 1
return)";

const char* const LuaCalls = R"(
local function f(a, b, c)
  return (a + b * c) % 1000003
end
local acc = 0
local i = 0
while i < 1000 do
  acc = f(acc, i, 7)
  i = i + 1
end
return acc)";

// Repeats the recurrence in 64 bits. The products add up to 7 * 499500 = 3496500, and less 3 *
// 1000003 that leaves 496491.
std::int32_t expectedCallResult() {
    std::int64_t acc = 0;
    for (std::int64_t i = 0; i < Rounds; ++i) acc = (acc + i * 7) % CalleeModulus;
    return static_cast<std::int32_t>(acc);
}

void BM_VmCallReturn(benchmark::State& state) {
    VmRig<> rig;
    // The callee is cached under 2, the id that gosub names in the caller.
    rig.add(2, VmCallee);
    rig.add(1, VmCaller);
    runVmInt(state, rig, expectedCallResult(), "calls/s");
}
BENCHMARK(BM_VmCallReturn);

void BM_LuaCallReturn(benchmark::State& state) {
    LuaRig lua;
    runLuaInt(state, lua, LuaCalls, expectedCallResult(), "calls/s");
}
BENCHMARK(BM_LuaCallReturn);

// Four ints and two texts into a callee that returns nothing.
void BM_LuaCallSixArguments(benchmark::State& state) {
    LuaRig lua;
    // The callee returns nothing, so the chunk returns its counter instead; 1000, compared with
    // Rounds, shows that the loop ran to its end.
    runLuaInt(state, lua, R"(
local function f(a, b, c, d, s, t)
end
local i = 0
while i < 1000 do
  f(1, 2, 3, 4, "short", "texts")
  i = i + 1
end
return i)",
              Rounds, "gosub/s");
}
BENCHMARK(BM_LuaCallSixArguments);

// --- Texts: s = "Item " .. i .. ": " .. i * 3 .. " gp" ---

const char* const VmTexts = R"(.ints 1 0
.strings 1 0
L:
load_int 0
push_int 1000
branch_ge E
push_string "Item "
load_int 0
op 4106 0
push_string ": "
load_int 0
push_int 3
op 4002 0
op 4106 0
push_string " gp"
join 5
store_string 0
load_int 0
push_int 1
op 4000 0
store_int 0
jump L
E:
load_string 0
return)";

// Multiplication binds tighter than .., and i stays an integer, so the price is written as 2997
// and not as 2997.0.
const char* const LuaTexts = R"(
local s = ""
local i = 0
while i < 1000 do
  s = "Item " .. i .. ": " .. i * 3 .. " gp"
  i = i + 1
end
return s)";

// Each round overwrites the text, so only the last one survives: i = 999 and 999 * 3 = 2997.
const char* const ExpectedText = "Item 999: 2997 gp";

void BM_VmBuildTexts(benchmark::State& state) {
    VmRig<> rig;
    rig.add(1, VmTexts);
    for (auto _ : state) {
        rig.run(1);
        benchmark::DoNotOptimize(rig.vm.stringStack[0].data());
    }
    if (rig.vm.status.Code() != 0 || rig.vm.stringStack[0] != ExpectedText)
        state.SkipWithError("wrong result");
    countRounds(state, "texts/s");
}
BENCHMARK(BM_VmBuildTexts);

void BM_LuaBuildTexts(benchmark::State& state) {
    LuaRig lua;
    if (!lua.load(LuaTexts)) return state.SkipWithError("lua load failed");
    std::string result;
    for (auto _ : state) {
        lua.call();
        benchmark::DoNotOptimize(lua_tostring(lua.state(), -1));
        lua.pop();
    }
    // The timed results have all been popped, so one more run outside the loop supplies a text to
    // check. resultString() copies it, since Lua may free its own string after the pop.
    lua.call();
    result = lua.resultString();
    lua.pop();
    if (result != ExpectedText) state.SkipWithError("wrong result");
    countRounds(state, "texts/s");
}
BENCHMARK(BM_LuaBuildTexts);

// --- Arrays: a[i] = i * 7 % 13 for i = 1..1000, then prefix sums; a[1000] ---

const char* const VmArrays = R"(.ints 1 0
push_int 1001
define_array 105
push_int 1
store_int 0
F:
load_int 0
push_int 1000
branch_gt S
load_int 0
load_int 0
push_int 7
op 4002 0
push_int 13
op 4011 0
array_store 0
load_int 0
push_int 1
op 4000 0
store_int 0
jump F
S:
push_int 2
store_int 0
P:
load_int 0
push_int 1000
branch_gt E
load_int 0
load_int 0
array_load 0
load_int 0
push_int 1
op 4001 0
array_load 0
op 4000 0
array_store 0
load_int 0
push_int 1
op 4000 0
store_int 0
jump P
E:
push_int 1000
array_load 0
return)";

// The second pass starts at 2 because a[1] is already its own prefix sum; starting at 1 would read
// a[0], which is nil, and the addition would fail.
const char* const LuaArrays = R"(
local a = {}
local i = 1
while i <= 1000 do
  a[i] = i * 7 % 13
  i = i + 1
end
i = 2
while i <= 1000 do
  a[i] = a[i] + a[i - 1]
  i = i + 1
end
return a[1000])";

// The last prefix sum equals the plain sum of the elements, so no array is needed. The values run
// 7, 1, 8 and so on, and any 13 in a row add up to 78. Of 1000 elements, 76 full cycles give 5928
// and the last twelve another 78, making 6006.
std::int32_t expectedArrayResult() {
    std::int32_t sum = 0;
    for (std::int32_t i = 1; i <= Rounds; ++i) sum += i * 7 % 13;
    return sum;
}

void BM_VmArrays(benchmark::State& state) {
    VmRig<> rig;
    rig.add(1, VmArrays);
    // Counts 1000 elements a run, although the program goes over the array twice.
    runVmInt(state, rig, expectedArrayResult(), "elements/s");
}
BENCHMARK(BM_VmArrays);

void BM_LuaArrays(benchmark::State& state) {
    LuaRig lua;
    runLuaInt(state, lua, LuaArrays, expectedArrayResult(), "elements/s");
}
BENCHMARK(BM_LuaArrays);

// --- Component ops: position, colour and text set on a component by id,
// its x read back ---

constexpr std::int32_t ComponentId = 0x10000;

// Redraws and layouts counted; a layout places the component where its
// raw position says.
class CountingServices : public ScriptComponentServices {
public:
    void invalidateComponent(const Component&) override { ++redraws; }
    // Copying the raw position is what makes a new position visible to the read of x that follows;
    // without it the sum over the rounds would be wrong.
    void layoutComponent(const ComponentHandle& component) override {
        component->x = component->rawX;
        component->y = component->rawY;
        ++layouts;
    }
    std::int64_t redraws = 0;
    std::int64_t layouts = 0;
};

class ComponentHost : public NullScriptHost {
public:
    ComponentHost() : m_component(std::make_shared<Component>(ComponentId)) {
        // A text component is not a layer, so luaSetPosition does not go on to lay out children.
        m_component->type = Component::TypeText;
    }
    // Answers only for id 65536 with child -1, and gives the empty handle for anything else. The
    // result is a reference to the host's own member, so it must not outlive the host.
    const ComponentHandle& getComponentChild(std::int32_t id, std::int32_t child) override {
        return id == ComponentId && child == -1 ? m_component : emptyComponentHandle();
    }
    ScriptComponentServices& componentServices() override { return services; }
    const Component& component() const { return *m_component; }
    CountingServices services;

private:
    ComponentHandle m_component;
};

// Local 0 is the round, local 1 the sum and local 2 the position i % 50. Each setter takes its
// values first and the component id last. The x read back is added to the sum, so the result
// depends on the layout having run.
const char* const VmComponents = R"(.ints 3 0
L:
load_int 0
push_int 1000
branch_ge E
load_int 0
push_int 50
op 4011 0
store_int 2
load_int 2
push_int 7
push_int 0
push_int 0
push_int 65536
op 2000 0
load_int 0
push_int 3
op 4002 0
push_int 65536
op 2101 0
load_int 2
op 4106 0
push_int 65536
op 2112 0
push_int 65536
op 2500 0
load_int 1
op 4000 0
store_int 1
load_int 0
push_int 1
op 4000 0
store_int 0
jump L
E:
load_int 1
return)";

// The functions are copied from globals to locals at the start of each run, which spares the loop
// a global lookup per call. They must be registered before the chunk is called.
const char* const LuaComponents = R"(
local set_position, set_colour, set_text, get_x = set_position, set_colour, set_text, get_x
local tostring = tostring
local id = 65536
local acc = 0
local i = 0
while i < 1000 do
  local x = i % 50
  set_position(id, x, 7, 0, 0)
  set_colour(id, i * 3)
  set_text(id, tostring(x))
  acc = acc + get_x(id)
  i = i + 1
end
return acc)";

// i % 50 passes through 0 to 49 twenty times, and each pass adds 1225: 24500 in all.
std::int32_t expectedComponentResult() {
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < Rounds; ++i) sum += i % 50;
    return sum;
}

// The component work of ops 2000, 2101, 2112 and 2500 as Lua C functions:
// the same lookup, stores, redraws and layout.
ComponentHost& hostOf(lua_State* lua) {
    // Reads the pointer stored as the closure's first upvalue. Lua keeps it as an untyped pointer,
    // so what is pushed at registration must be exactly a ComponentHost*.
    return *static_cast<ComponentHost*>(lua_touserdata(lua, lua_upvalueindex(1)));
}

const ComponentHandle& componentArg(lua_State* lua) {
    const ComponentHandle& component =
        hostOf(lua).getComponentChild(static_cast<std::int32_t>(luaL_checkinteger(lua, 1)), -1);
    // luaL_error does not return, so no caller goes on with an empty handle. The callers hold
    // references rather than handle copies, so such a jump skips no destructor of theirs.
    if (!component) luaL_error(lua, "no such component");
    return component;
}

std::int32_t intArg(lua_State* lua, int index) {
    return static_cast<std::int32_t>(luaL_checkinteger(lua, index));
}

int luaSetPosition(lua_State* lua) {
    const ComponentHandle& component = componentArg(lua);
    Component& c = *component;
    // The raw values must be stored before layoutComponent, which copies them into x and y.
    c.rawX = intArg(lua, 2), c.rawY = intArg(lua, 3);
    c.xMode = intArg(lua, 4), c.yMode = intArg(lua, 5);
    ScriptComponentServices& services = hostOf(lua).services;
    services.invalidateComponent(c);
    services.layoutComponent(component);
    if (c.type == Component::TypeLayer) services.layoutChildren(c);
    return 0;
}

int luaSetColour(lua_State* lua) {
    Component& c = *componentArg(lua);
    c.colour = intArg(lua, 2);
    hostOf(lua).services.invalidateComponent(c);
    return 0;
}

int luaSetText(lua_State* lua) {
    Component& c = *componentArg(lua);
    std::size_t size = 0;
    const char* text = luaL_checklstring(lua, 2, &size);
    // An unchanged text costs no redraw. The position differs from one round to the next (49 is
    // followed by 0), so consecutive rounds do not take this exit. Comparing sizes first makes it
    // a test of the whole text.
    if (c.text.size() == size && c.text.compare(0, size, text, size) == 0) return 0;
    c.text.assign(text, size);
    hostOf(lua).services.invalidateComponent(c);
    return 0;
}

int luaGetX(lua_State* lua) {
    lua_pushinteger(lua, componentArg(lua)->x);
    return 1;
}

void BM_VmComponentOps(benchmark::State& state) {
    VmRig<ComponentHost> rig;
    rig.add(1, VmComponents);
    for (auto _ : state) {
        rig.run(1);
        benchmark::DoNotOptimize(rig.vm.intStack[0]);
    }
    const Component& c = rig.host.component();
    // Besides the sum, checks what the last round, i = 999, leaves behind: 999 % 50 = 49 as
    // position and text, and 999 * 3 = 2997 as colour.
    if (rig.vm.status.Code() != 0 || rig.vm.intStack[0] != expectedComponentResult() ||
        c.x != 49 || c.colour != 2997 || c.text != "49")
        state.SkipWithError("wrong result");
    state.counters["redraws/round"] = static_cast<double>(rig.host.services.redraws) /
                                      (static_cast<double>(state.iterations()) * Rounds);
    countRounds(state, "rounds/s");
}
BENCHMARK(BM_VmComponentOps);

void BM_LuaComponentOps(benchmark::State& state) {
    // Declared before the Lua state, so it is still alive when that state, whose closures point to
    // it, is closed.
    ComponentHost host;
    LuaRig lua;
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"set_position", luaSetPosition},
        {"set_colour", luaSetColour},
        {"set_text", luaSetText},
        {"get_x", luaGetX}};
    for (const auto& [name, function] : functions) {
        lua_pushlightuserdata(lua.state(), &host);
        // Takes the pointer off the stack as its single upvalue, and lua_setglobal then takes the
        // closure, so the stack ends each pass as it began.
        lua_pushcclosure(lua.state(), function, 1);
        lua_setglobal(lua.state(), name);
    }
    runLuaInt(state, lua, LuaComponents, expectedComponentResult(), "rounds/s");
    const Component& c = host.component();
    if (c.x != 49 || c.colour != 2997 || c.text != "49") state.SkipWithError("wrong result");
    // Comparable with the VM's figure: each round asks for one redraw for the position, one for
    // the colour and one for a changed text, so about 3. If the chunk did not load, there are no
    // iterations, and the 1 avoids dividing by zero.
    state.counters["redraws/round"] =
        static_cast<double>(host.services.redraws) /
        (static_cast<double>(state.iterations() > 0 ? state.iterations() : 1) * Rounds);
}
BENCHMARK(BM_LuaComponentOps);

}  // namespace
