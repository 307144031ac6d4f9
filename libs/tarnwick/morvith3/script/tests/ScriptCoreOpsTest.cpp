// The core ops, one assembled program per row, and the checks that stop a
// run with code 1.

#include <gtest/gtest.h>

#include <memory>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/social/ClanSettings.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

// Runs assembled programs through the script VM and compares the stacks they leave, the status
// code and the message with what is expected. Simple checks are rows handed to runCases, which
// gives each a fresh rig; tests that need clan data, client variables or several runs build their
// own. A failed run keeps its stacks, so the rows also pin down whether an op checks its operand
// before or after popping. Varps are read and written through free functions and live outside the
// rig.
struct OpCase {
    // Not owned, so the text must live until runCases returns. The array rows pass c_str() of
    // temporaries, which last until the end of the full call expression; putting such rows in a
    // named vector first would leave dangling pointers.
    const char* text;
    // What remains after the run, bottom of the stack first. In a failing row it shows what had
    // not been popped yet.
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
    // 0 is a completed run, 1 a failed check and 2 an unknown opcode. Rows that expect success
    // leave out this and the message.
    std::int32_t code = 0;
    const char* message = "";
};

void runCases(const std::vector<OpCase>& cases) {
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.text);
        test::ScriptRig rig;
        // Gives server_var one known id: 3 reads 33, while the absent 4 reads -1.
        rig.host.serverVars = {{3, 33}};
        rig.runText(c.text);
        EXPECT_EQ(rig.ints(), c.ints);
        EXPECT_EQ(rig.strings(), c.strings);
        EXPECT_EQ(rig.vm.status.Code(), c.code);
        EXPECT_EQ(rig.vm.status.Message(), c.message);
    }
}

// Each branch jumps over "push_int 0" to push 1 when taken.
std::string branch(const char* op, int a, int b) {
    // a goes below b, so the op compares a with b in that order: branch_lt with 4 and 5 is taken.
    return "push_int " + std::to_string(a) + "\npush_int " + std::to_string(b) + "\n" + op +
           " T\npush_int 0\nreturn\nT:\npush_int 1\nreturn";
}

TEST(ScriptCoreOps, BranchesAtEqualAndOneEitherSide) {
    struct Row {
        const char* op;
        int less, equal, greater;  // taken when a is 4, 5, 6 against b = 5
    };
    const Row rows[] = {{"branch_ne", 1, 0, 1}, {"branch_eq", 0, 1, 0}, {"branch_lt", 1, 0, 0},
                        {"branch_gt", 0, 0, 1}, {"branch_le", 1, 1, 0}, {"branch_ge", 0, 1, 1}};
    for (const Row& row : rows) {
        // Indexed by a - 4, so 4, 5 and 6 pick less, equal and greater.
        const int expected[] = {row.less, row.equal, row.greater};
        for (int a = 4; a <= 6; ++a) {
            SCOPED_TRACE(std::string(row.op) + " a=" + std::to_string(a));
            test::ScriptRig rig;
            rig.runText(branch(row.op, a, 5));
            EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{expected[a - 4]});
            EXPECT_EQ(rig.vm.status.Code(), 0);
        }
    }
}

TEST(ScriptCoreOps, StackLocalAndVariableOps) {
    // join 0 pushes an empty string above the untouched "a", and join 1 gives its one string back.
    // Reads that find no clan, client variables or entry give -1 or an empty string and the run
    // goes on. Ops 4 and 99 leave no trace, but 7950 ends the run with code 2.
    runCases({
        {"push_string \"a\"\npush_string \"b\"\npush_string \"c\"\njoin 3\nreturn", {}, {"abc"}},
        {"push_string \"a\"\njoin 0\nreturn", {}, {"a", ""}},
        {"push_string \"a\"\npush_string \"b\"\njoin 1\nreturn", {}, {"a", "b"}},
        {"push_int 1\npush_int 2\npop_int\npush_string \"x\"\npop_string\nreturn", {1}, {}},
        {".ints 2 0\n.strings 1 0\npush_int 9\nstore_int 1\nload_int 1\nload_int 0\n"
         "push_string \"s\"\nstore_string 0\nload_string 0\nreturn",
         {9, 0},
         {"s"}},
        {"server_var 3\nserver_var 4\nreturn", {33, -1}, {}},
        {"clan_setting 1\nreturn", {-1}, {}},
        {"op 4 0\nop 99 0\nreturn", {}, {}},
        {"op 7950 0\nreturn", {}, {}, 2},
        {"get_client_int 5\nget_client_string 5\nreturn", {-1}, {""}},
    });
}

TEST(ScriptCoreOps, ArraysDefineFillAndCheckTheirIndex) {
    // The upper half is the array number, here 2. The lower half decides what new entries hold:
    // with 105 they read 0, with 115 they read -1, as the first two rows show.
    const std::int32_t intArray = 2 << 16 | 105;
    const std::int32_t otherArray = 2 << 16 | 115;
    const auto text = [](std::int32_t define, const char* size, const char* rest) {
        return "push_int " + std::string(size) + "\ndefine_array " + std::to_string(define) + "\n" +
               rest + "\nreturn";
    };
    // 4999 is the last index at the size 5000, which is still accepted; 5001 is refused below.
    const std::string load4999 = "push_int 4999\narray_load 2";
    // The third row stores at index 2, the last of three, with the index pushed before the value.
    const std::string cases[][2] = {
        {text(intArray, "5000", load4999.c_str()), "0"},
        {text(otherArray, "5000", load4999.c_str()), "-1"},
        {text(intArray, "3", "push_int 2\npush_int 77\narray_store 2\npush_int 2\narray_load 2"),
         "77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        test::ScriptRig rig;
        rig.runText(c[0]);
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{std::stoi(c[1])});
    }
    // The bad size or index has already been popped when it is refused, so no ints remain. A bad
    // array id is found earlier and leaves the operand, as rows in the last test show.
    runCases({
        {text(intArray, "5001", "").c_str(), {}, {}, 1, "Invalid array size: 5001 Local array: 2"},
        {text(intArray, "-1", "").c_str(), {}, {}, 1, "Invalid array size: -1 Local array: 2"},
        {text(intArray, "3", "push_int 3\narray_load 2").c_str(),
         {},
         {},
         1,
         "Invalid array index: 3 Local array: 2"},
        {text(intArray, "3", "push_int 3\npush_int 1\narray_store 2").c_str(),
         {},
         {},
         1,
         "Invalid array index: 3 Local array: 2"},
        {text(intArray, "3", "push_int -1\narray_load 2").c_str(),
         {},
         {},
         1,
         "Invalid array index: -1 Local array: 2"},
    });
}

TEST(ScriptCoreOps, SwitchJumpsOnAHitAndGoesOnOnAMiss) {
    // Also serves as the format string for snprintf, so a percent sign added to the script would
    // be read as a conversion.
    const char* text = R"(push_int %d
switch 1:ONE 7:SEVEN
push_int 100
return
ONE:
push_int 101
return
SEVEN:
push_int 107
return)";
    // 3 has no entry in the table, so the run goes on after the switch and pushes 100.
    const std::pair<int, int> rows[] = {{1, 101}, {7, 107}, {3, 100}};
    for (const auto& [value, pushed] : rows) {
        // snprintf silently cuts off what does not fit, so a longer script needs a larger buffer.
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, text, value);
        test::ScriptRig rig;
        rig.runText(buffer);
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{pushed}) << value;
    }
}

TEST(ScriptCoreOps, VariablesReadWriteAndCheckTheirIds) {
    test::ScriptRig rig;
    rig.runText("push_int 42\nset_varp 17\nget_varp 17\nreturn");
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{42});
    EXPECT_EQ(readVarp(17), 42);
    // One entry for a set and a get: the write tells the host the varp's id, the read does not.
    EXPECT_EQ(rig.host.varpCodes, std::vector<std::int32_t>{17});
    // The value outlasts this rig, so it is put back for tests that run later in the same process.
    writeVarp(17, 0);

    // A varbit without a definition is bit 0 of varp 0: 2 is out of range.
    rig.runText(
        "push_int 1\nset_varbit 0\nget_varp 0\npush_int 2\nset_varbit 0\nget_varp 0\nreturn");
    // Writing 1 sets the bit and varp 0 reads 1. Writing 2 does not fit in one bit and stores 0,
    // instead of failing or keeping the 1.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{1, 0}));
    EXPECT_TRUE(rig.host.varpCodes.size() == 1);  // varbits apply no client code

    // Only int variables read; a long one and a missing key give -1.
    auto clan = std::make_shared<ClanSettings>();
    clan->variables[21] = {ClanSettings::Variable::Type::Int, 42, {}};
    clan->variables[0] = {ClanSettings::Variable::Type::Long, 7, {}};
    // Runs before the VM is given the clan, so this -1 is due to the missing clan and not to the
    // variable.
    rig.runText("clan_setting 21\nreturn");
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{-1}));
    // Set before runText and still seen by the script, so starting a run must not clear it.
    rig.vm.activeClanSettings = clan;
    rig.runText("clan_setting 21\nclan_setting 0\nclan_setting 5\nreturn");
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{42, -1, -1}));

    // The id is checked before the value is popped, which is why the set rows leave 1 or "x"
    // behind. These rigs have no client variables, so even string variable 0 is refused here,
    // while the next test can read it.
    runCases({
        {"get_varp 4000\nreturn", {}, {}, 1, "Invalid varp id: 4000"},
        {"push_int 1\nset_varp -1\nreturn", {1}, {}, 1, "Invalid varp id: -1"},
        {"get_varbit -1\nreturn", {}, {}, 1, "Invalid varbit id: -1"},
        {"push_int 1\nset_varbit 65536\nreturn", {1}, {}, 1, "Invalid varbit id: 65536"},
        {"get_string_var 0\nreturn", {}, {}, 1, "Invalid string variable id: 0"},
        {"push_string \"x\"\nset_string_var 3\nreturn",
         {},
         {"x"},
         1,
         "Invalid string variable id: 3"},
    });
}

TEST(ScriptCoreOps, ClientVariablesAndTheirSaveMark) {
    ClientVarDefinitions definitions;
    // Variable 0 is persistent and variable 1 is not; the two runs below write one of them each.
    definitions.variablePersistent = {true, false};
    definitions.transientTextCount = 2;
    // The host keeps a pointer to this object, so it is declared before the rig and destroyed
    // after it.
    PersistentClientVars vars(definitions, 0, FilePath("/nonexistent/script-tests"),
                              [] { return std::int64_t{0}; });
    test::ScriptRig rig;
    rig.host.vars = &vars;
    rig.runText(R"(push_int 5
set_client_int 1
get_client_int 1
get_client_string 1
push_string "kept"
set_string_var 1
get_string_var 1
get_string_var 0
return)");
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{5});
    // Variable 1 holds an int, so reading it as text gives an empty string, as does string
    // variable 0, which was not set.
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"", "kept", ""}));
    EXPECT_FALSE(vars.needsSave());  // variable 1 is not persistent

    // A text stored in a persistent variable marks the store, as an int does.
    rig.runText(
        "push_string \"t\"\nset_client_string 0\nget_client_string 0\nget_client_int 0\nreturn");
    EXPECT_EQ(rig.strings(), std::vector<std::string>{"t"});
    // The reverse mismatch: an int read of a variable that holds text gives -1.
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{-1});
    EXPECT_TRUE(vars.needsSave());
}

TEST(ScriptCoreOps, HardeningStopsTheRunWithCodeOne) {
    std::string pushes;
    // The <= makes one push more than the stack holds: the first StackSlots succeed and the last
    // one fails.
    for (int i = 0; i <= ScriptVM::StackSlots; ++i) pushes += "push_int 1\n";
    std::string stringPushes;
    for (int i = 0; i <= ScriptVM::StackSlots; ++i) stringPushes += "push_string \"s\"\n";
    // Some rows fix which check comes first: store_string 0 without locals reports the local, and
    // with one local it reports the underflow. 327785 is 5 << 16 | 105, so array 5. Op 60 is the
    // switch op with its table number written out. In the last row the script has one table, 0, so
    // 1 is refused, and the pushed value is gone because the switch before it took it.
    const std::vector<OpCase> cases{
        {"pop_int\nreturn", {}, {}, 1, "Stack underflow"},
        {"pop_string\nreturn", {}, {}, 1, "Stack underflow"},
        {"branch_eq 0\nreturn", {}, {}, 1, "Stack underflow"},
        {"store_string 0\nreturn", {}, {}, 1, "Invalid string local: 0"},
        {".strings 1 0\nstore_string 0\nreturn", {}, {}, 1, "Stack underflow"},
        {"join 1\nreturn", {}, {}, 1, "Stack underflow"},
        {"load_int 0\nreturn", {}, {}, 1, "Invalid int local: 0"},
        {".ints 1 0\nload_int -1\nreturn", {}, {}, 1, "Invalid int local: -1"},
        {"load_string 2\nreturn", {}, {}, 1, "Invalid string local: 2"},
        {"push_int 1\ndefine_array 327785\nreturn", {1}, {}, 1, "Invalid array id: 5"},
        {"push_int 1\narray_load -1\nreturn", {1}, {}, 1, "Invalid array id: -1"},
        {"jump 5\nreturn", {}, {}, 1, "Jump out of range: 5"},
        {"jump -3\nreturn", {}, {}, 1, "Jump out of range: -3"},
        {"jump -2\nreturn", {}, {}, 1, "Jump out of range: -2"},
        {"push_int 1", {1}, {}, 1, "Ran past the end of the script"},
        {"push_int 1\nop 60 0\nreturn", {1}, {}, 1, "Invalid switch table: 0"},
        {"push_int 1\nswitch 1:E\nE:\nop 60 1\nreturn", {}, {}, 1, "Invalid switch table: 1"},
    };
    runCases(cases);
    test::ScriptRig rig;
    rig.runText(pushes + "return");
    EXPECT_EQ(rig.vm.status.Message(), "Stack overflow");
    // The failing push leaves the size at StackSlots, not one past it.
    EXPECT_EQ(rig.vm.intStackSize, ScriptVM::StackSlots);
    rig.runText(stringPushes + "return");
    EXPECT_EQ(rig.vm.status.Message(), "Stack overflow");
    EXPECT_EQ(rig.vm.stringStackSize, ScriptVM::StackSlots);
}

}  // namespace
}  // namespace mrth::tarnwick
