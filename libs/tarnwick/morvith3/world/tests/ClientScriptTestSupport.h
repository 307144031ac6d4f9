#pragma once
// Runs assembled script text on a game client's own VM.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

// Stores the assembled text as script `key` in the client's cache and runs
// it once as a script event; text that does not decode fails the test.
inline void RunClientScript(Client& client, std::int32_t key, const std::string& text) {
    std::string error;
    std::shared_ptr<ClientScript> script =
        ClientScript::decode(mrth::test::AssembleScriptOrDie(text), error);
    ASSERT_TRUE(script) << error;
    script->key = key;
    client.scriptLoader().cache().put(key, std::move(script));
    ScriptEvent event;
    event.args.emplace_back(key);
    client.runScriptEvent(event);
}

// What the last run left on the VM's int stack.
inline std::vector<std::int32_t> ClientScriptInts(Client& client) {
    const ScriptVM& vm = client.scriptVM();
    return {vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize};
}

}  // namespace mrth::tarnwick
