// Gosub and return, the budget, the error trace and the op-group seam.

#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace mrth::tarnwick {
namespace {

using test::ScriptRig;

TEST(ScriptCalls, GosubTakesTheTopArgumentsInPushOrderAndRestoresTheCaller) {
    ScriptRig rig;
    rig.add(2, R"(.ints 3 2
.strings 1 1
load_int 1
load_int 0
load_int 2
load_string 0
return)");
    rig.add(1, R"(.ints 1 0
.strings 1 0
push_int 9
store_int 0
push_string "mine"
store_string 0
push_int 100
push_int 10
push_int 20
push_string "arg"
gosub 2
load_int 0
load_string 0
return)");
    rig.run(1);
    EXPECT_EQ(rig.vm.status.code, 0);
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{100, 20, 10, 0, 9}));
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"arg", "mine"}));
    EXPECT_EQ(rig.vm.frameDepth, 0);
}

TEST(ScriptCalls, AMissingCalleeStopsTheRun) {
    ScriptRig rig;
    rig.runText("push_int 1\ngosub 77\npush_int 2\nreturn");
    EXPECT_EQ(rig.vm.status.code, 1);
    EXPECT_EQ(rig.vm.status.message, "non-existant gosub script-num: 77");
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{1});
    ASSERT_EQ(rig.host.reports.size(), 1u);
    EXPECT_EQ(rig.host.reports[0],
              "\n  script_1000\n    message: non-existant gosub script-num: 77");
}

TEST(ScriptCalls, TheFiftyFirstNestedCallStopsAndTheNextRunStartsAtDepthZero) {
    ScriptRig rig;
    rig.add(500, "gosub 500\nreturn");
    rig.run(500);
    EXPECT_EQ(rig.vm.status.code, 1);
    EXPECT_EQ(rig.vm.status.message, "Gosub depth exceeded: 50");
    EXPECT_EQ(rig.vm.frameDepth, ScriptVM::MaxFrames);
    rig.runText("push_int 3\nreturn");
    EXPECT_EQ(rig.vm.status.code, 0);
    EXPECT_EQ(rig.vm.frameDepth, 0);
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{3});
}

TEST(ScriptCalls, ABudgetOfNRunsExactlyNInstructions) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "push_int " + std::to_string(i) + "\n";
    text += "return";
    ScriptRig rig;
    rig.runText(text, 10);
    EXPECT_EQ(rig.vm.status.code, 1);
    EXPECT_EQ(rig.vm.status.message, "");
    EXPECT_EQ(rig.vm.intStackSize, 10);
    rig.runText(text, 13);
    EXPECT_EQ(rig.vm.status.code, 0);
    EXPECT_EQ(rig.vm.intStackSize, 12);
    rig.runText(text, 12);  // the return is the 13th
    EXPECT_EQ(rig.vm.status.code, 1);
}

TEST(ScriptCalls, TheTraceNamesEachFrameWithItsArguments) {
    ScriptRig rig;
    rig.add(2, ".ints 3 3\n.strings 1 1\npop_int\nreturn");
    rig.add(1, R"(.ints 2 2
push_int 32766
push_int -32766
push_int 32767
push_string "x y"
gosub 2
return)");
    rig.run(1, {ScriptValue(-32767), ScriptValue(5)});
    ASSERT_EQ(rig.host.reports.size(), 1u);
    EXPECT_EQ(rig.host.reports[0],
              "\n  script_2 ints(32766,-32766,0x00007FFF) strings(\"x y\")"
              "\n  script_1 ints(0xFFFF8001,5)"
              "\n    message: Stack underflow");

    // A trigger script is labelled by its trigger and key.
    auto script = std::make_shared<ClientScript>(*rig.loader.cache().get(2));
    script->key = ClientScript::keyOfTriggerKey(-471);
    script->trigger = 41;
    script->intArgCount = 0;
    script->stringArgCount = 0;
    rig.loader.cache().put(script->key, script);
    EXPECT_TRUE(rig.vm.runTriggerScript(41, -1, -1));
    ASSERT_EQ(rig.host.reports.size(), 2u);
    EXPECT_EQ(rig.host.reports[1], "\n  trig_41_-471\n    message: Stack underflow");
}

TEST(ScriptCalls, ABudgetStopAndAnUnknownOpTraceWithoutAMessage) {
    ScriptRig rig;
    rig.runText("push_int 1\nop 7950 0\nreturn");
    EXPECT_EQ(rig.vm.status.code, 2);
    ASSERT_EQ(rig.host.reports.size(), 1u);
    EXPECT_EQ(rig.host.reports[0], "\n  script_1000\n    message: ");
}

TEST(ScriptCalls, AbortWritesNoTraceAndReportingOffSendsNothing) {
    ScriptRig rig;
    rig.vm.setOpGroup(45, [](ScriptVM& vm, std::int32_t, bool) {
        vm.status.set(1);
        return ScriptOpResult::Abort;
    });
    rig.runText("op 4500 0\npush_int 1\nreturn");
    EXPECT_EQ(rig.vm.status.code, 1);
    EXPECT_TRUE(rig.ints().empty());
    EXPECT_TRUE(rig.host.reports.empty());

    rig.host.reporting = false;
    rig.runText("pop_int\nreturn");
    EXPECT_EQ(rig.vm.status.code, 1);
    EXPECT_TRUE(rig.host.reports.empty());
}

TEST(ScriptCalls, OpGroupsGetTheOpcodeAndWhetherTheByteIsOne) {
    ScriptRig rig;
    rig.vm.setOpGroup(40, [](ScriptVM& vm, std::int32_t opcode, bool secondary) {
        vm.pushInt(opcode * 10 + (secondary ? 1 : 0));
        return ScriptOpResult::Continue;
    });
    // Two ints under the op: a handler of the test's own replaces the
    // maths group's plain ops too.
    rig.runText("push_int 5\npush_int 6\nop 4001 1\nop 4099 0\nop 4100 1\nreturn");
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{5, 6, 40011, 40990}));
    EXPECT_EQ(rig.vm.status.code, 2);  // group 41 has no handler

    // A handler's stack fault stops the run like a core op's.
    rig.vm.setOpGroup(41, [](ScriptVM& vm, std::int32_t, bool) {
        (void)vm.popString();
        return ScriptOpResult::Continue;
    });
    rig.runText("op 4100 0\npush_int 1\nreturn");
    EXPECT_EQ(rig.vm.status.message, "Stack underflow");
    EXPECT_TRUE(rig.ints().empty());
}

}  // namespace
}  // namespace mrth::tarnwick
