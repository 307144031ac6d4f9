#pragma once
// The two interpreters the script benchmarks compare: the client's VM with
// its maths, text, chat and database groups over a host of one's choosing,
// and an embedded Lua 5.4 with its standard libraries.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/NullScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::bench {

template <typename Host = tarnwick::NullScriptHost>
struct VmRig {
    VmRig() : vm(loader, host) { tarnwick::installMathsTextChatAndDatabaseOps(vm); }
    void add(std::int32_t id, const std::string& text) {
        std::string error;
        auto script =
            tarnwick::ClientScript::decode(mrth::test::AssembleScriptOrDie(text), error);
        script->key = id;
        loader.cache().put(id, std::move(script));
    }
    // Runs script id as an event with no arguments.
    void run(std::int32_t id) {
        tarnwick::ScriptEvent event;
        event.args.emplace_back(id);
        vm.runScriptEvent(event);
    }
    Host host;
    tarnwick::ScriptLoader loader;
    tarnwick::ScriptVM vm;
};

// A Lua state holding one loaded chunk, run whole by call().
class LuaRig {
public:
    LuaRig() : m_lua(luaL_newstate()) { luaL_openlibs(m_lua); }
    ~LuaRig() { lua_close(m_lua); }
    LuaRig(const LuaRig&) = delete;
    LuaRig& operator=(const LuaRig&) = delete;

    lua_State* state() const { return m_lua; }
    // False when the chunk does not compile.
    bool load(const char* chunk) {
        if (luaL_loadstring(m_lua, chunk) != LUA_OK) return false;
        m_chunk = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        return true;
    }
    // Runs the chunk; its one result stays on the stack until pop().
    void call() {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_chunk);
        lua_call(m_lua, 0, 1);
    }
    std::int64_t resultInt() const { return lua_tointeger(m_lua, -1); }
    std::string resultString() const {
        std::size_t size = 0;
        const char* text = lua_tolstring(m_lua, -1, &size);
        return text != nullptr ? std::string(text, size) : std::string();
    }
    void pop() { lua_pop(m_lua, 1); }

private:
    lua_State* m_lua;
    int m_chunk = LUA_NOREF;
};

// Counter name as a rate: perRun units (rounds, loop iterations) each run.
inline void countRate(benchmark::State& state, const char* name, std::int32_t perRun) {
    state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()) * perRun,
                                              benchmark::Counter::kIsRate);
}

// Runs the Lua chunk, checking its int result once the loop is done; the
// counter gives rounds a run.
inline void runLuaInt(benchmark::State& state, LuaRig& lua, const char* chunk,
                      std::int64_t expected, const char* counter, std::int32_t rounds) {
    if (!lua.load(chunk)) return state.SkipWithError("lua load failed");
    std::int64_t result = 0;
    for (auto _ : state) {
        lua.call();
        result = lua.resultInt();
        lua.pop();
        benchmark::DoNotOptimize(result);
    }
    if (result != expected) state.SkipWithError("wrong result");
    countRate(state, counter, rounds);
}

}  // namespace mrth::bench
