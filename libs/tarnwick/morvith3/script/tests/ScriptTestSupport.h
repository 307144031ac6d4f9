/*
 * Runs assembled script text on a real ScriptVM and keeps what the VM asked of its host. The text
 * becomes bytes, is decoded into a ClientScript, goes into the loader's cache under an id, and is
 * started by an event whose first argument is that id. Afterwards the test reads the status, the
 * live part of both stacks and the host's records. The host answers from public fields, so a test
 * fills those before it runs a script. No op groups are installed here; StringListRig, for one,
 * does that in its constructor.
 */
#pragma once
// The script tests' rig: a recording host, a loader whose cache the test
// fills with assembled scripts (or an in-memory scripts archive), and the
// VM over both.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::test {

// Lookups are answered from the maps and pointers below, and calls that act are appended to
// vectors in the order they arrive. A services pointer left null falls back to the answer of the
// ScriptHost base class.
class RecordingScriptHost : public tarnwick::ScriptHost {
public:
    void applyVarpClientCode(std::int32_t id) override { varpCodes.push_back(id); }
    bool serverVarInt(std::int32_t id, std::int32_t& out) const override {
        const auto found = serverVars.find(id);
        // An unknown id leaves out as the caller had it.
        if (found == serverVars.end()) return false;
        out = found->second;
        return true;
    }
    tarnwick::PersistentClientVars* clientVars() override { return vars; }
    tarnwick::LootTrackerDb* lootTracker() override { return loot; }
    tarnwick::HiscoreLookup* hiscoreLookup() override { return hiscores; }
    // The second argument is ignored; id alone picks the component.
    const tarnwick::ComponentHandle& getComponentChild(std::int32_t id, std::int32_t) override {
        const auto found = componentsById.find(id);
        return found == componentsById.end() ? tarnwick::emptyComponentHandle() : found->second;
    }
    bool loadInterface(std::int32_t interfaceId) override {
        return interfaces.count(interfaceId) != 0;
    }
    const std::vector<tarnwick::ComponentHandle>& components(std::int32_t interfaceId) override {
        // The index operator makes an empty list for an id not seen before, and from then on
        // loadInterface answers true for it.
        return interfaces[interfaceId];
    }
    void componentOp(std::int32_t option, const tarnwick::ComponentHandle& component,
                     std::int32_t) override {
        // Logged before the hook runs, so whatever the hook adds to the log comes after this
        // entry. The component must not be null.
        log.push_back("op " + std::to_string(option) + " on " + std::to_string(component->id));
        if (onComponentOp) onComponentOp();
    }
    void closeModalInterfaces() override { log.push_back("close modals"); }
    bool errorReportingEnabled() const override { return reporting; }
    void reportError(const std::string& text) override { reports.push_back(text); }
    tarnwick::ScriptClientServices& clientServices() override {
        return services != nullptr ? *services : ScriptHost::clientServices();
    }
    tarnwick::ScriptComponentServices& componentServices() override {
        return componentOps != nullptr ? *componentOps : ScriptHost::componentServices();
    }
    tarnwick::ScriptAttachmentServices& attachmentServices() override {
        return attachments != nullptr ? *attachments : ScriptHost::attachmentServices();
    }
    tarnwick::ScriptWorldServices& worldServices() override {
        return world != nullptr ? *world : ScriptHost::worldServices();
    }

    std::map<std::int32_t, std::int32_t> serverVars;
    // The pointers among these fields are not owned; the test keeps their targets alive for as
    // long as scripts run.
    tarnwick::PersistentClientVars* vars = nullptr;
    tarnwick::LootTrackerDb* loot = nullptr;
    tarnwick::HiscoreLookup* hiscores = nullptr;
    std::map<std::int32_t, tarnwick::ComponentHandle> componentsById;
    std::map<std::int32_t, std::vector<tarnwick::ComponentHandle>> interfaces;
    std::function<void()> onComponentOp;
    std::vector<std::int32_t> varpCodes;
    std::vector<std::string> log;
    std::vector<std::string> reports;
    bool reporting = true;
    tarnwick::ScriptClientServices* services = nullptr;
    tarnwick::ScriptComponentServices* componentOps = nullptr;
    tarnwick::ScriptAttachmentServices* attachments = nullptr;
    tarnwick::ScriptWorldServices* world = nullptr;
};

class ScriptRig {
public:
    ScriptRig() : vm(loader, host) {}

    // The assembled text cached as script id.
    tarnwick::ClientScriptHandle add(std::int32_t id, std::string_view text) {
        const std::vector<std::uint8_t> file = AssembleScriptOrDie(text);
        std::string error;
        std::shared_ptr<tarnwick::ClientScript> script =
            tarnwick::ClientScript::decode(file, error);
        // The ASSERT macros need a function that returns void, so a decode failure is recorded
        // with EXPECT and the null return is written out.
        EXPECT_TRUE(script) << error;
        if (!script) return nullptr;
        script->key = id;
        return loader.cache().put(id, std::move(script));
    }
    // Runs script id as an event with the int and string arguments.
    void run(std::int32_t id, std::vector<tarnwick::ScriptValue> args = {},
             std::int32_t budget = tarnwick::ScriptVM::EventBudget) {
        tarnwick::ScriptEvent event;
        // The script id travels as argument 0, ahead of the caller's arguments.
        event.args.emplace_back(id);
        for (auto& arg : args) event.args.push_back(std::move(arg));
        vm.runScriptEventWithBudget(event, budget);
    }
    // Assembles and runs text as script 1000.
    void runText(std::string_view text, std::int32_t budget = tarnwick::ScriptVM::EventBudget) {
        // The handle is not looked at: after a failed decode the test is already marked as failed,
        // and the run still goes ahead with id 1000.
        add(1000, text);
        run(1000, {}, budget);
    }
    std::vector<std::int32_t> ints() const {
        // Entries from intStackSize upwards are not live, so the copy ends there. The bottom of
        // the stack comes first and the latest push last.
        return {vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize};
    }
    std::vector<std::string> strings() const {
        return {vm.stringStack.begin(), vm.stringStack.begin() + vm.stringStackSize};
    }

    // Host and loader are declared before the VM that is built over them, so they exist first and
    // are destroyed after it.
    RecordingScriptHost host;
    tarnwick::ScriptLoader loader;
    tarnwick::ScriptVM vm;
};

}  // namespace mrth::test
