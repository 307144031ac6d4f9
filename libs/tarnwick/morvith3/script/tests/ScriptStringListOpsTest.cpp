// The string-list ops through assembled scripts, over a client variables
// store of three lists.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "testsupport/TempDir.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

using ListTexts = std::vector<std::string>;

// Lists 0-2, all persistent, stored under folder on a clock the test moves.
class StringListRig : public test::ScriptRig {
public:
    // The store's clock reads nowMs through this rig's own this pointer, so a rig has to stay
    // where it was built. Rigs made without an argument get a folder that should not exist, which
    // starts them without stored lists.
    explicit StringListRig(const std::string& folder = "/nonexistent/string-lists")
        : vars(definitions(), 0, FilePath(folder.c_str()), [this] { return nowMs; }) {
        // RecordingScriptHost answers null for clientVars() until this is set, so it comes before
        // any script runs.
        host.vars = &vars;
        installClientAndGameStateOps(vm);
    }
    static ClientVarDefinitions definitions() {
        ClientVarDefinitions d;
        // Three entries make 0, 1 and 2 the valid ids; the refusal test below uses -1 and 3, the
        // nearest ids on either side.
        d.listPersistent = {true, true, true};
        return d;
    }
    // Declared ahead of vars, so it already holds 0 if the store asks for the time while it is
    // being built.
    std::int64_t nowMs = 0;
    PersistentClientVars vars;
};

// The closing newline lets Op, Int and Text be joined with + into one script, an instruction to a
// line.
std::string Op(int opcode) {
    return "op " + std::to_string(opcode) + " 0\n";
}
std::string Int(int value) {
    return "push_int " + std::to_string(value) + "\n";
}
// The text goes between the quotes as it is, with no escaping.
std::string Text(const std::string& text) {
    return "push_string \"" + text + "\"\n";
}

// One row: the texts of list 1 before and after, a script without its closing return, the expected
// changed flag, and what is left on the int and string stacks.
struct ListOpCase {
    ListTexts before;
    std::string script;
    ListTexts after;
    bool changed;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
};

TEST(ScriptStringListOps, EachOpOnListOne) {
    // Each script pushes the list id first, then the op's own numbers, with any text on the string
    // stack. The second number of 7401 and 7404 picks the comparison: 1 is exact, 0 ignores case.
    // So adding "X" to {"x"} appends with 1 and does nothing with 0, and removing "abc" with 0
    // takes out "abc", "ABC" and "Abc" together.
    const ListTexts abc{"a", "b", "c"};
    const std::vector<ListOpCase> cases{
        {{}, Int(1) + Text("x") + Op(7400), {"x"}, true, {}, {}},
        {{"x"}, Int(1) + Int(1) + Text("x") + Op(7401), {"x"}, false, {}, {}},
        {{"x"}, Int(1) + Int(1) + Text("X") + Op(7401), {"x", "X"}, true, {}, {}},
        {{"x"}, Int(1) + Int(0) + Text("X") + Op(7401), {"x"}, false, {}, {}},
        {abc, Int(1) + Int(1) + Text("z") + Op(7402), {"a", "z", "b", "c"}, true, {}, {}},
        // An index equal to the size does not append.
        {abc, Int(1) + Int(3) + Text("z") + Op(7402), abc, false, {}, {}},
        {abc, Int(1) + Int(-1) + Text("z") + Op(7402), abc, false, {}, {}},
        {abc, Int(1) + Int(2) + Text("z") + Op(7403), {"a", "b", "z"}, true, {}, {}},
        // The same text leaves the list unchanged.
        {abc, Int(1) + Int(2) + Text("c") + Op(7403), abc, false, {}, {}},
        {abc, Int(1) + Int(3) + Text("z") + Op(7403), abc, false, {}, {}},
        {{"abc", "ABC", "x", "Abc"}, Int(1) + Int(0) + Text("abc") + Op(7404), {"x"}, true, {}, {}},
        {{"abc", "ABC", "x", "Abc"},
         Int(1) + Int(1) + Text("abc") + Op(7404),
         {"ABC", "x", "Abc"},
         true,
         {},
         {}},
        {abc, Int(1) + Int(1) + Text("q") + Op(7404), abc, false, {}, {}},
        {abc, Int(1) + Int(0) + Op(7405), {"b", "c"}, true, {}, {}},
        {abc, Int(1) + Int(3) + Op(7405), abc, false, {}, {}},
        {abc, Int(1) + Int(1) + Op(7406) + Int(1) + Int(7) + Op(7406), abc, false, {}, {"b", ""}},
        {abc, Int(1) + Op(7407), abc, false, {3}, {}},
        {abc, Int(1) + Op(7409), {}, true, {}, {}},
        {{}, Int(1) + Op(7409), {}, false, {}, {}},
    };
    for (const ListOpCase& c : cases) {
        SCOPED_TRACE(c.script);
        StringListRig rig;
        // Seeded through the pointer and not through an op, so the changed flag checked below is
        // the op's own doing.
        rig.vars.getList(1)->texts = c.before;
        rig.runText(c.script + "return");
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.vars.getList(1)->texts, c.after);
        EXPECT_EQ(rig.vars.getList(1)->changed, c.changed);
        EXPECT_EQ(rig.ints(), c.ints);
        EXPECT_EQ(rig.strings(), c.strings);
    }
}

TEST(ScriptStringListOps, ContainsByCaseAndPattern) {
    struct ContainsCase {
        ListTexts items;
        std::string text;
        int pattern;
        int exactCase;
        std::int32_t found;
    };
    // The first number turns patterns on, the second asks for exact case. "AB%" finds "abc"
    // without exact case because it is lowered to "ab%" first; with exact case the capitals stay
    // and it fails. In the last row no text holds a "b", so the answer is 0, but a matcher that
    // tried every placing of the four "a"s among 1000 letters would go through about 4 * 10^10 of
    // them.
    const std::vector<ContainsCase> cases{
        {{"ab"}, "a*", 1, 1, 1},     {{"ab"}, "a*", 0, 1, 0},
        {{"ab"}, "ab", 0, 1, 1},     {{"ab"}, "AB", 0, 1, 0},
        {{"ab"}, "AB", 0, 0, 1},     {{"abc"}, "AB%", 1, 0, 1},  // both sides lowered first
        {{"abc"}, "AB%", 1, 1, 0},   {{"x9"}, "x#", 1, 1, 1},
        {{"x#"}, "X#", 1, 0, 1},      // equal lowered texts match without the pattern
        {{"\xC4"}, "\xE4", 0, 0, 0},  // only ASCII letters fold
        {{}, "*", 1, 1, 0},          {{std::string(1000, 'a')}, "*a*a*a*a*b", 1, 1, 0},
    };
    for (const ContainsCase& c : cases) {
        SCOPED_TRACE(c.text);
        StringListRig rig;
        rig.vars.getList(2)->texts = c.items;
        rig.runText(Int(2) + Int(c.pattern) + Int(c.exactCase) + Text(c.text) + Op(7408) +
                    "return");
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{c.found});
    }
}

// Ids below 0 and at the list count: the values are popped, the run stops
// with code 2 and a trace, and no list is made. 7407 leaves its id.
TEST(ScriptStringListOps, RefusedListIdsAnswerUnknownOp) {
    // The entries leave out the list id, which the loop pushes in front of them; 7409 takes
    // nothing besides that id.
    const std::vector<std::string> ops{
        Text("x") + Op(7400),
        Int(1) + Text("x") + Op(7401),
        Int(0) + Text("x") + Op(7402),
        Int(0) + Text("x") + Op(7403),
        Int(1) + Text("x") + Op(7404),
        Int(0) + Op(7405),
        Int(0) + Op(7406),
        Int(0) + Int(1) + Text("x") + Op(7408),
        Op(7409),
    };
    for (const int id : {-1, 3}) {
        for (const std::string& op : ops) {
            SCOPED_TRACE(std::to_string(id) + ": " + op);
            StringListRig rig;
            // The 77 lies under the op's own values and must survive, which shows that no more
            // than those were popped. The 5 comes after the op and must be absent, which shows
            // that the run stopped there.
            rig.runText(Int(77) + Int(id) + op + Int(5) + "return");
            EXPECT_EQ(rig.vm.status.Code(), 2);
            EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{77});
            EXPECT_TRUE(rig.strings().empty());
            // The trace gets here because the recording host has error reporting on by default.
            EXPECT_EQ(rig.host.reports.size(), 1u);
            EXPECT_FALSE(rig.vars.needsSave());
        }
        StringListRig rig;
        rig.runText(Int(id) + Op(7407) + "return");
        EXPECT_EQ(rig.vm.status.Code(), 2);
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{id});
    }
    StringListRig rig;
    rig.runText(Op(7465) + "return");
    EXPECT_EQ(rig.vm.status.Code(), 2);
}

TEST(ScriptStringListOps, ChangedListIsSavedOnTheMinuteAndReadBack) {
    test::TempDir folder;
    {
        // The inner block destroys the first rig before the second one is built on the same
        // folder, so the texts found later come from the stored file and not from shared memory.
        StringListRig rig(folder.Path());
        rig.runText(Int(0) + Text("first") + Op(7400) + Int(0) + Text("second") + Op(7400) +
                    "return");
        ASSERT_EQ(rig.vm.status.Code(), 0);
        EXPECT_TRUE(rig.vars.needsSave());
        // One millisecond past the interval counted from the starting time of 0, so the save is
        // due whether the limit itself counts or not.
        rig.nowMs = PersistentClientVars::SaveIntervalMs + 1;
        rig.vars.saveIfDue();
    }
    StringListRig again(folder.Path());
    EXPECT_EQ(again.vars.getList(0)->texts, (ListTexts{"first", "second"}));
    again.runText(Int(0) + Op(7407) + "return");
    EXPECT_EQ(again.ints(), std::vector<std::int32_t>{2});
}

}  // namespace
}  // namespace mrth::tarnwick
