// The entry points: event arguments and placeholders, on-load scripts, and
// the work a run defers to its end.

#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace mrth::tarnwick {
namespace {

using test::ScriptRig;

// Drives the VM through its entry points and checks what a script receives and what happens once
// it ends. An event's arguments start with the script id; the rest fill the int and string locals,
// with placeholder values replaced from the event's fields. Work asked for during a run, such as a
// component option, closing modals or a trigger script, waits until that run is over, because
// starting another run resets the VM. PushNineInts copies its nine int arguments to the stack,
// where a test can read the substituted values.
constexpr const char* PushNineInts = R"(.ints 9 9
load_int 0
load_int 1
load_int 2
load_int 3
load_int 4
load_int 5
load_int 6
load_int 7
load_int 8
return)";

std::vector<ScriptValue> placeholders() {
    std::vector<ScriptValue> args;
    // Counts in unsigned because these values lie above the largest int32; 0x80000001 becomes
    // -2147483647 in the cast. The nine values fill the int locals of PushNineInts in order.
    for (std::uint32_t p = 0x80000001u; p <= 0x80000009u; ++p)
        args.emplace_back(static_cast<std::int32_t>(p));
    return args;
}

TEST(ScriptEntry, IntPlaceholdersTakeTheEventsFields) {
    ScriptRig rig;
    rig.add(1, PushNineInts);
    ScriptEvent event;
    event.args.emplace_back(1);
    for (ScriptValue& arg : placeholders()) event.args.push_back(arg);
    event.mouseX = 11;
    event.mouseY = 12;
    event.opIndex = 4;
    event.keyCode = 85;
    event.keyChar = 'a';
    rig.vm.runScriptEvent(event);
    // Without a component or drag target, their ids and child indexes read -1.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{11, 12, -1, 4, -1, -1, -1, 85, 'a'}));

    event.component = std::make_shared<Component>(200 << 16 | 5);
    event.dragTarget = std::make_shared<Component>(300 << 16 | 2);
    event.dragTarget->childIndex = 7;
    rig.vm.runScriptEvent(event);
    // The same event runs again and picks up the new component, so substitution must leave the
    // placeholders in its args. The fifth value stays -1, as that component was given no child
    // index, while the drag target's 7 arrives as the seventh.
    EXPECT_EQ(rig.ints(),
              (std::vector<std::int32_t>{11, 12, 200 << 16 | 5, 4, -1, 300 << 16 | 2, 7, 85, 'a'}));
}

TEST(ScriptEntry, OpBaseReplacesOnlyTheExactText) {
    ScriptRig rig;
    rig.add(1, ".strings 3 3\nload_string 0\nload_string 1\nload_string 2\nreturn");
    ScriptEvent event;
    event.args = {ScriptValue(1), ScriptValue(std::string("event_opbase")),
                  ScriptValue(std::string("event_opbase ")),
                  ScriptValue(std::string("Event_opbase"))};
    event.opBase = "Take";
    rig.vm.runScriptEvent(event);
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"Take", "event_opbase ", "Event_opbase"}));
}

TEST(ScriptEntry, SurplusArgumentsAreDroppedAndMissingOnesStayZero) {
    ScriptRig rig;
    rig.add(1, ".ints 2 2\n.strings 1 1\nload_int 0\nload_int 1\nload_string 0\nreturn");
    // Ints and strings are counted separately: 1 and 2 fill the int locals although "a" stands
    // between them, and the surplus 3 and "b" are dropped.
    rig.run(1, {ScriptValue(1), ScriptValue(std::string("a")), ScriptValue(2), ScriptValue(3),
                ScriptValue(std::string("b"))});
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(rig.strings(), std::vector<std::string>{"a"});
    // Without arguments the locals must read zero and empty, not the values of the run before.
    rig.run(1);
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(rig.strings(), std::vector<std::string>{""});
}

TEST(ScriptEntry, OnLoadScriptsRunPerComponentWithTheirOwnBudget) {
    ScriptRig rig;
    rig.add(1, ".ints 1 1\nload_int 0\nset_varp 5\nreturn");
    std::vector<ComponentHandle> components;
    for (std::int32_t index = 0; index < 3; ++index) {
        auto component = std::make_shared<Component>(9 << 16 | index);
        // The middle component gets no listener, so three components give two runs.
        if (index != 1) {
            component->listener(Listener::OnLoad) = {ScriptValue(1),
                                                     ScriptValue(ScriptEvent::ComponentId)};
        }
        components.push_back(component);
    }
    rig.host.interfaces[9] = components;
    rig.vm.runInterfaceOnLoadScripts(-1);
    rig.vm.runInterfaceOnLoadScripts(8);  // cannot be loaded now
    EXPECT_TRUE(rig.host.varpCodes.empty());
    rig.vm.runInterfaceOnLoadScripts(9);
    EXPECT_EQ(rig.host.varpCodes, (std::vector<std::int32_t>{5, 5}));
    // The locals of the last run stay readable: 9 << 16 | 2 is 589826, the component with index 2.
    EXPECT_EQ(rig.vm.intLocals, std::vector<std::int32_t>{9 << 16 | 2});
}

// An op group that queues option 1 of component 42 and asks for the modal
// interfaces to close.
ScriptOpResult queueOptionAndClose(ScriptVM& vm, std::int32_t, bool) {
    vm.pendingComponentOps.push_back({1, 42, -1, -1});
    // While the modals are being closed no new request is raised, so a script run by the closing
    // does not ask for it again.
    if (!vm.closingModals) vm.closeModalsRequested = true;
    return ScriptOpResult::Continue;
}

TEST(ScriptEntry, ACloseRequestSurvivesAQueuedOptionsScript) {
    ScriptRig rig;
    // Opcodes are grouped by hundreds: group 50 receives op 5000, as group 60 receives op 6000 in
    // the next test.
    rig.vm.setOpGroup(50, queueOptionAndClose);
    rig.add(1, "op 5000 0\nreturn");
    rig.add(2, "push_int 2\nreturn");
    rig.host.componentsById[42] = std::make_shared<Component>(42);
    // The option's own run resets the VM, which clears the close request.
    rig.host.onComponentOp = [&rig] {
        rig.host.onComponentOp = nullptr;
        rig.run(2);
    };
    rig.run(1);
    // The queued option comes first and the modals close after it.
    EXPECT_EQ(rig.host.log, (std::vector<std::string>{"op 1 on 42", "close modals"}));
    EXPECT_FALSE(rig.vm.closeModalsRequested);
    EXPECT_TRUE(rig.vm.pendingComponentOps.empty());
}

TEST(ScriptEntry, ATriggerAskedForDuringARunRunsAfterIt) {
    ScriptRig rig;
    // A copy, so the key can be changed without touching the script stored as 9.
    auto trigger = std::make_shared<ClientScript>(*rig.add(9, "push_int 41\nreturn"));
    // -471 is 41 - 512, the same sum the item test writes out for trigger 77.
    trigger->key = ClientScript::keyOfTriggerKey(-471);
    trigger->trigger = 41;
    rig.loader.cache().put(trigger->key, trigger);
    rig.vm.setOpGroup(60, [](ScriptVM& vm, std::int32_t, bool) {
        vm.pushInt(vm.runTriggerScript(41, -1, -1) ? 1 : 0);
        return ScriptOpResult::Continue;
    });
    rig.runText("push_int 7\nop 6000 0\npush_int 8\nreturn");
    // Run inside, its reset would have left {41, 8}.
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{41});
    EXPECT_FALSE(rig.vm.running());
}

TEST(ScriptEntry, AnItemScriptSeesItsSlotAndComponent) {
    ScriptRig rig;
    // Without definitions the item's category is -1: trigger 77's default.
    auto script = std::make_shared<ClientScript>(*rig.add(9, ".ints 1 0\nload_int 0\nreturn"));
    script->key = ClientScript::keyOfTriggerKey(77 - 512);
    rig.loader.cache().put(script->key, script);
    auto component = std::make_shared<Component>(3 << 16 | 1);
    component->objectId = 4;
    component->hostedSlot = 6;
    EXPECT_TRUE(rig.vm.runItemScript(component));
    // The script declares one int local and no int arguments, yet local 0 holds the slot 6.
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{6});
    EXPECT_EQ(rig.vm.activeComponents[0], component);
    EXPECT_FALSE(rig.vm.runItemScript(nullptr));
}

}  // namespace
}  // namespace mrth::tarnwick
