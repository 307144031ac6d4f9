// Gosub and return, the budget, the error trace and the op-group seam; runs
// of plain int work, which the loop does at once, against their
// instructions one by one.

#include <gtest/gtest.h>

#include <sstream>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"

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
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{100, 20, 10, 0, 9}));
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"arg", "mine"}));
    EXPECT_EQ(rig.vm.frameDepth, 0);
}

TEST(ScriptCalls, AMissingCalleeStopsTheRun) {
    ScriptRig rig;
    rig.runText("push_int 1\ngosub 77\npush_int 2\nreturn");
    EXPECT_EQ(rig.vm.status.Code(), 1);
    EXPECT_EQ(rig.vm.status.Message(), "non-existant gosub script-num: 77");
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{1});
    ASSERT_EQ(rig.host.reports.size(), 1u);
    EXPECT_EQ(rig.host.reports[0],
              "\n  script_1000\n    message: non-existant gosub script-num: 77");
}

// A callee calling more scripts than the cache holds is evicted from it
// while it runs (each callee decoded from the archive and cached), and runs
// on to its end; so does its caller, evicted too.
TEST(ScriptCalls, ScriptsEvictedWhileTheyRunRunOn) {
    std::vector<test::ConfigFile> files;
    std::string calls;
    for (std::int32_t id = 3; id <= 3 + ScriptCache::Capacity; ++id) {
        files.push_back({id, 0, test::AssembleScriptOrDie("push_int 1\nreturn")});
        calls += "gosub " + std::to_string(id) + "\npop_int\n";
    }
    files.push_back(
        {2, 0, test::AssembleScriptOrDie(calls + "push_int 7\npush_string \"on\"\nreturn")});
    files.push_back({1, 0, test::AssembleScriptOrDie("gosub 2\npush_string \"and on\"\nreturn")});
    test::InMemoryArchive archive(files, 12, ArchiveOptions{});
    ScriptRig rig;
    rig.loader.setArchive(&archive.archive());
    rig.run(1);
    EXPECT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{7});
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"on", "and on"}));
    EXPECT_FALSE(rig.loader.cache().contains(1));
    EXPECT_FALSE(rig.loader.cache().contains(2));
}

TEST(ScriptCalls, TheFiftyFirstNestedCallStopsAndTheNextRunStartsAtDepthZero) {
    ScriptRig rig;
    rig.add(500, "gosub 500\nreturn");
    rig.run(500);
    EXPECT_EQ(rig.vm.status.Code(), 1);
    EXPECT_EQ(rig.vm.status.Message(), "Gosub depth exceeded: 50");
    EXPECT_EQ(rig.vm.frameDepth, ScriptVM::MaxFrames);
    rig.runText("push_int 3\nreturn");
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.vm.frameDepth, 0);
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{3});
}

TEST(ScriptCalls, ABudgetOfNRunsExactlyNInstructions) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "push_int " + std::to_string(i) + "\n";
    text += "return";
    ScriptRig rig;
    rig.runText(text, 10);
    EXPECT_EQ(rig.vm.status.Code(), 1);
    EXPECT_EQ(rig.vm.status.Message(), "");
    EXPECT_EQ(rig.vm.intStackSize, 10);
    rig.runText(text, 13);
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.vm.intStackSize, 12);
    rig.runText(text, 12);  // the return is the 13th
    EXPECT_EQ(rig.vm.status.Code(), 1);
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

    // Stopped two calls deep: the VM shows the innermost script's locals,
    // each frame its caller's.
    ScriptRig deep;
    deep.add(3, ".ints 2 1\npush_int 9\nstore_int 1\nop 7950 0\nreturn");
    deep.add(2,
             ".ints 2 1\n.strings 1 0\npush_string \"t\"\nstore_string 0\npush_int 7\ngosub 3\n"
             "return");
    deep.add(1, ".ints 1 0\npush_int 4\nstore_int 0\npush_int 6\ngosub 2\nreturn");
    deep.run(1);
    EXPECT_EQ(deep.vm.status.Code(), 2);
    ASSERT_EQ(deep.vm.frameDepth, 2);
    EXPECT_EQ(deep.vm.intLocals, (std::vector<std::int32_t>{7, 9}));
    EXPECT_EQ(deep.vm.frames[1].intLocals, (std::vector<std::int32_t>{6, 0}));
    EXPECT_EQ(deep.vm.frames[1].stringLocals, std::vector<std::string>{"t"});
    EXPECT_EQ(deep.vm.frames[0].intLocals, std::vector<std::int32_t>{4});
    ASSERT_EQ(deep.host.reports.size(), 1u);
    EXPECT_EQ(deep.host.reports[0],
              "\n  script_3 ints(7)\n  script_2 ints(6)\n  script_1\n    message: ");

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
    EXPECT_EQ(rig.vm.status.Code(), 2);
    ASSERT_EQ(rig.host.reports.size(), 1u);
    EXPECT_EQ(rig.host.reports[0], "\n  script_1000\n    message: ");
}

TEST(ScriptCalls, AbortWritesNoTraceAndReportingOffSendsNothing) {
    ScriptRig rig;
    rig.vm.setOpGroup(45, [](ScriptVM& vm, std::int32_t, bool) {
        vm.status.Set(1);
        return ScriptOpResult::Abort;
    });
    rig.runText("op 4500 0\npush_int 1\nreturn");
    EXPECT_EQ(rig.vm.status.Code(), 1);
    EXPECT_TRUE(rig.ints().empty());
    EXPECT_TRUE(rig.host.reports.empty());

    rig.host.reporting = false;
    rig.runText("pop_int\nreturn");
    EXPECT_EQ(rig.vm.status.Code(), 1);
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
    EXPECT_EQ(rig.vm.status.Code(), 2);  // group 41 has no handler

    // A handler's stack fault stops the run like a core op's.
    rig.vm.setOpGroup(41, [](ScriptVM& vm, std::int32_t, bool) {
        (void)vm.popString();
        return ScriptOpResult::Continue;
    });
    rig.runText("op 4100 0\npush_int 1\nreturn");
    EXPECT_EQ(rig.vm.status.Message(), "Stack underflow");
    EXPECT_TRUE(rig.ints().empty());
}

// The text with a do-nothing instruction before each instruction (after
// its label): nothing in it runs fused, and twice the budget runs the same
// instructions of it.
std::string unfused(const std::string& text) {
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() != '.' && line.back() != ':') out += "op 99 0\n";
        out += line + "\n";
    }
    return out;
}

struct RunState {
    std::int32_t code;
    std::string message;
    std::vector<std::int32_t> ints;
    std::vector<std::int32_t> locals;
    std::vector<std::string> strings;
    std::vector<std::string> stringLocals;
    std::int32_t depth;
    std::string trace;
    bool operator==(const RunState&) const = default;
};

void PrintTo(const RunState& state, std::ostream* out) {
    *out << "code " << state.code << " \"" << state.message << "\" ints";
    for (const std::int32_t value : state.ints) *out << ' ' << value;
    *out << " locals";
    for (const std::int32_t value : state.locals) *out << ' ' << value;
    *out << " strings";
    for (const std::string& text : state.strings) *out << " \"" << text << '"';
    *out << " string locals";
    for (const std::string& text : state.stringLocals) *out << " \"" << text << '"';
    *out << " depth " << state.depth << " trace \"" << state.trace << '"';
}

// How a FusionRig runs its script.
enum class Way { Fused, Unfused, CheckedOnly };

// The script (and the scripts it calls, from id 2 up), the same ones
// unfused, and the same ones run by the checked path alone, with the maths
// group.
class FusionRig {
public:
    explicit FusionRig(const std::string& text, const std::vector<std::string>& callees = {}) {
        for (ScriptRig& rig : m_rigs) installMathsTextChatAndDatabaseOps(rig.vm);
        m_rigs[2].vm.setCheckedOnly(true);
        for (std::int32_t r = 0; r < 3; ++r) {
            const auto form = [r](const std::string& t) { return r == 1 ? unfused(t) : t; };
            m_rigs[r].add(1, form(text));
            for (std::size_t i = 0; i < callees.size(); ++i)
                m_rigs[r].add(static_cast<std::int32_t>(i) + 2, form(callees[i]));
        }
    }
    RunState run(std::int32_t budget, Way way = Way::Fused) {
        ScriptRig& rig = m_rigs[static_cast<std::size_t>(way)];
        rig.host.reports.clear();
        rig.run(1, {}, way == Way::Unfused ? 2 * budget : budget);
        return {
            rig.vm.status.Code(), rig.vm.status.Message(),
            rig.ints(),         rig.vm.intLocals,
            rig.strings(),      rig.vm.stringLocals,
            rig.vm.frameDepth,  rig.host.reports.empty() ? std::string() : rig.host.reports.back()};
    }

private:
    ScriptRig m_rigs[3];
};

TEST(ScriptCalls, FusedRunsActAsTheirInstructionsOneByOneAtEveryBudget) {
    struct Case {
        std::string text;
        std::int32_t firstCut = 0;
        std::vector<std::string> callees = {};
    };
    std::string deepStack;
    for (int i = 0; i < ScriptVM::StackSlots - 1; ++i) deepStack += "push_int 1\n";
    const std::vector<Case> cases{
        // The benchmark's loop, three times round.
        {".ints 2 0\nL:\nload_int 0\npush_int 3\nbranch_ge E\nload_int 1\nload_int 0\n"
         "push_int 7\nop 4002 0\nop 4000 0\npush_int 1000003\nop 4011 0\nstore_int 1\n"
         "load_int 0\npush_int 1\nop 4000 0\nstore_int 0\njump L\nE:\nload_int 1\nreturn"},
        // Every operand shape of the compares, and of the maths ops.
        {".ints 3 0\npush_int 6\nstore_int 0\nload_int 0\nstore_int 1\nload_int 0\nload_int 1\n"
         "op 4000 0\nload_int 0\nop 4001 0\npush_int 4\nop 4002 0\npush_int 100\nload_int 1\n"
         "op 4003 0\nop 4017 0\nload_int 1\npush_int 5\nop 4011 0\nop 4014 0\nload_int 0\n"
         "load_int 1\nop 4016 0\nstore_int 2\npush_int 9\nop 4015 0\nstore_int 2\n"
         "push_int 24\npush_int 24\nbranch_eq A\npush_int 99\nA:\nload_int 0\nload_int 1\n"
         "branch_ne B\npush_int 1\nB:\npush_int 5\nload_int 2\nbranch_lt C\npush_int 2\nC:\n"
         "load_int 2\npush_int 9\nbranch_ge D\npush_int 3\nD:\nload_int 0\nload_int 1\n"
         "op 4000 0\nload_int 2\nbranch_gt F\npush_int 4\nF:\nload_int 0\nload_int 1\n"
         "op 4000 0\nload_int 0\nload_int 1\nop 4000 0\nbranch_le G\npush_int 5\nG:\nreturn"},
        // A jump into the middle of a run; a branch out of range, not taken
        // and then taken.
        {".ints 1 0\npush_int 3\njump M\nload_int 0\nM:\npush_int 4\nop 4002 0\nstore_int 0\n"
         "load_int 0\npush_int 50\nbranch_gt 100\nload_int 0\npush_int 4\nbranch_gt 100\n"
         "return"},
        // Jumps and a branch before the first instruction or past the last.
        {"push_int 1\njump 100\nreturn"},
        {"push_int 1\njump -100\nreturn"},
        {"push_int 1\npush_int 2\nbranch_lt -100\nreturn"},
        // A local outside the locals inside a run; underflows.
        {".ints 1 0\npush_int 2\nload_int 0\nload_int 3\nop 4000 0\nreturn"},
        {".ints 1 0\npush_int 2\nop 4000 0\nstore_int 4\nreturn"},
        {"push_int 1\nop 4000 0\nreturn"},
        // An overflow inside a run.
        {".ints 1 0\n" + deepStack + "load_int 0\nload_int 0\nop 4000 0\nreturn",
         ScriptVM::StackSlots - 3},
        // Pushes in pairs, an overflow inside a pair, a local outside the
        // locals in one.
        {".ints 2 0\npush_int 5\nstore_int 1\nload_int 1\nload_int 1\npush_int 3\n"
         "load_int 0\nload_int 1\npush_int 7\npush_int 8\nload_int 1\nreturn"},
        {".ints 1 0\n" + deepStack + "push_int 2\nload_int 0\nreturn", ScriptVM::StackSlots - 3},
        {".ints 1 0\npush_int 2\nload_int 5\npush_int 3\nreturn"},
        // Calls with ints and texts, three times round; a nested call; a
        // callee that is not there; a callee taking more than is pushed.
        {".ints 2 0\n.strings 1 0\nL:\nload_int 0\npush_int 3\nbranch_ge E\nload_int 1\n"
         "load_int 0\npush_int 7\npush_string \"ab\"\npush_string \"a text longer than fifteen\"\n"
         "gosub 2\nstore_string 0\nstore_int 1\nload_int 0\npush_int 1\nop 4000 0\nstore_int 0\n"
         "jump L\nE:\nload_int 1\nload_string 0\nreturn",
         0,
         {".ints 4 3\n.strings 3 2\nload_int 0\nload_int 1\nload_int 2\ngosub 3\nload_string 1\n"
          "return",
          ".ints 3 3\nload_int 0\nload_int 1\nload_int 2\nop 4002 0\nop 4000 0\npush_int 1000003\n"
          "op 4011 0\nreturn"}},
        {"push_int 1\ngosub 9\nreturn"},
        {"push_int 1\ngosub 2\nreturn", 0, {".ints 2 2\nreturn"}},
        // A callee taking fewer than are pushed; one taking texts pushed
        // before the ints; a pushed local outside the locals.
        {"push_int 5\npush_int 6\ngosub 2\ngosub 2\nreturn",
         0,
         {".ints 1 1\nload_int 0\npush_int 1\nop 4000 0\nreturn"}},
        {".ints 1 0\npush_string \"x\"\npush_int 4\nload_int 0\ngosub 2\nreturn",
         0,
         {".ints 2 2\n.strings 1 1\nload_string 0\nload_int 1\nreturn"}},
        {".ints 1 0\npush_int 2\nload_int 3\ngosub 2\nreturn", 0, {".ints 2 2\nreturn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        FusionRig rig(c.text, c.callees);
        for (const Way way : {Way::Unfused, Way::CheckedOnly}) {
            SCOPED_TRACE(static_cast<int>(way));
            EXPECT_EQ(rig.run(ScriptVM::EventBudget), rig.run(ScriptVM::EventBudget, way));
            for (std::int32_t cut = c.firstCut; cut <= c.firstCut + 80; ++cut) {
                SCOPED_TRACE(cut);
                EXPECT_EQ(rig.run(cut), rig.run(cut, way));
            }
        }
    }
    // Worked by hand: the loop's result; the shapes' stack and locals.
    EXPECT_EQ(FusionRig(cases[0].text).run(ScriptVM::EventBudget).ints,
              std::vector<std::int32_t>{21});
    const RunState shapes = FusionRig(cases[1].text).run(ScriptVM::EventBudget);
    EXPECT_EQ(shapes.code, 0);
    EXPECT_EQ(shapes.ints, std::vector<std::int32_t>{1});
    EXPECT_EQ(shapes.locals, (std::vector<std::int32_t>{6, 6, 9}));
    const RunState calls = FusionRig(cases[13].text, cases[13].callees).run(ScriptVM::EventBudget);
    EXPECT_EQ(calls.code, 0);
    EXPECT_EQ(calls.ints, std::vector<std::int32_t>{21});
    EXPECT_EQ(calls.strings, std::vector<std::string>{"a text longer than fifteen"});
}

// A copy of a script that has run, then changed, runs its own instructions,
// not the pre-decoded form of the one it was copied from.
TEST(ScriptCalls, AChangedCopyOfAScriptThatHasRunRunsItsOwnInstructions) {
    ScriptRig rig;
    installMathsTextChatAndDatabaseOps(rig.vm);
    const ClientScriptHandle first = rig.add(1, "push_int 3\npush_int 4\nop 4000 0\nreturn");
    rig.run(1);
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{7});
    auto copy = std::make_shared<ClientScript>(*first);
    copy->intOperands[1] = 10;
    rig.loader.cache().put(1, copy);
    rig.run(1);
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{13});
}

}  // namespace
}  // namespace mrth::tarnwick
