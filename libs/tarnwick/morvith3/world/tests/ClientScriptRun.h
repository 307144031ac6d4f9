#pragma once
// Runs assembled script text on a test client's own VM, as an interface
// event would, and reads back what it left.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick::worldtest {

// The text, ended by a return, as the script of key; the int stack it leaves.
inline std::vector<std::int32_t> RunClientScript(Client& client, const std::string& text,
                                                 std::int32_t key) {
    std::string error;
    std::shared_ptr<ClientScript> script =
        ClientScript::decode(mrth::test::AssembleScriptOrDie(text + "\nreturn"), error);
    EXPECT_TRUE(script) << error;
    if (!script) return {};
    script->key = key;
    client.scriptLoader().cache().put(key, std::move(script));
    ScriptEvent event;
    event.args.emplace_back(key);
    ScriptVM& vm = client.scriptVM();
    vm.runScriptEvent(event);
    EXPECT_EQ(vm.status.Code(), 0) << vm.status.Message();
    return {vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize};
}

// The top of the string stack the last run left; "none" when empty.
inline std::string LastScriptString(Client& client) {
    const ScriptVM& vm = client.scriptVM();
    return vm.stringStackSize > 0 ? vm.stringStack[vm.stringStackSize - 1] : "none";
}

}  // namespace mrth::tarnwick::worldtest
