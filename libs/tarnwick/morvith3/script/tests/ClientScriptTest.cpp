// The script file decoder over assembled and raw files.

#include <gtest/gtest.h>

#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/script/ClientScript.h"

namespace mrth::tarnwick {
namespace {

using test::AssembleScriptOrDie;
using test::EncodeRawScript;
using test::ParseByteEscapes;
using test::RawScriptFile;

// Drops the error text, so a test that checks messages calls ClientScript::decode itself; a
// refused file comes back as null.
std::shared_ptr<ClientScript> decodeBytes(const std::vector<std::uint8_t>& bytes) {
    std::string error;
    return ClientScript::decode(bytes, error);
}

TEST(ClientScriptDecode, TheSmallestFileWithTwoInstructions) {
    // The bars part the zero-terminated name, push_int (two-byte opcode 0, four-byte operand 5),
    // return (opcode 0x15, one-byte operand), the header (four-byte instruction count, then four
    // two-byte local and argument counts), the switch block, here one zero for no tables, and the
    // two-byte trailer with that block's length. Numbers are big-endian, and the sizes add up to 2
    // + 6 + 3 + 12 + 1 + 2 = 26.
    const std::vector<std::uint8_t> file = ParseByteEscapes(
        "74 00 | 00 00 00 00 00 05 | 00 15 00 | 00 00 00 02 00 00 00 00 00 00 00 00 | 00 | 00 01");
    ASSERT_EQ(file.size(), 26u);
    const auto script = decodeBytes(file);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->name, "t");
    EXPECT_EQ(script->opcodes, (std::vector<std::int32_t>{0, 21}));
    EXPECT_EQ(script->intOperands, (std::vector<std::int32_t>{5, 0}));
    EXPECT_EQ(script->intLocalCount, 0);
    EXPECT_EQ(script->stringArgCount, 0);
    EXPECT_TRUE(script->switchTables.empty());
    // The assembler writes the same bytes.
    EXPECT_EQ(AssembleScriptOrDie(".name t\npush_int 5\nreturn"), file);
}

TEST(ClientScriptDecode, OperandWidthsFollowTheOpcode) {
    const auto script = decodeBytes(AssembleScriptOrDie(R"(.name widths
.ints 3 1
.strings 2 1
push_string "caf\xE9 # not a comment"
op 38 7
op 39 255
op 100 1
op 7950 0
op 99 -5
return)"));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->opcodes, (std::vector<std::int32_t>{3, 38, 39, 100, 7950, 99, 21}));
    // The list runs parallel to the opcodes, so a string push holds its place with 0. 255 must
    // come back unsigned, while -5 keeps its sign.
    EXPECT_EQ(script->intOperands, (std::vector<std::int32_t>{0, 7, 255, 1, 0, -5, 0}));
    // In the raw literal \xE9 is four characters, which the assembler keeps as they stand; a #
    // inside the quotes starts no comment.
    EXPECT_EQ(script->stringOperands[0], "caf\\xE9 # not a comment");
    EXPECT_EQ(script->intLocalCount, 3);
    EXPECT_EQ(script->intArgCount, 1);
    EXPECT_EQ(script->stringLocalCount, 2);
    EXPECT_EQ(script->stringArgCount, 1);
}

TEST(ClientScriptDecode, NameAndStringsTurnFromCp1252IntoUtf8) {
    RawScriptFile raw;
    raw.body = ParseByteEscapes("E9 00 | 00 03 80 00 | 00 15 00");
    raw.instructionCount = 2;
    const auto script = decodeBytes(EncodeRawScript(raw));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->name, "\xC3\xA9");
    // Byte 0x80 tells CP1252 from Latin-1: it becomes the euro sign U+20AC, not the control
    // character U+0080.
    EXPECT_EQ(script->stringOperands[0], "\xE2\x82\xAC");
}

TEST(ClientScriptDecode, SwitchTablesKeepTheLaterOfARepeatedCase) {
    const auto script = decodeBytes(AssembleScriptOrDie(R"(switch 1:A 2:B 1:B
A:
switch 9:B
B:
return)"));
    ASSERT_TRUE(script);
    ASSERT_EQ(script->switchTables.size(), 2u);
    EXPECT_EQ(script->switchTables[0].size(), 2u);
    // Jumps count from the instruction after the switch: B is instruction 2 and this switch is 0,
    // so 2 - 0 - 1 = 1, where A would give 0.
    EXPECT_EQ(script->switchTables[0].at(1), 1);  // B, not A
    EXPECT_EQ(script->switchTables[0].at(2), 1);
    EXPECT_EQ(script->switchTables[1].at(9), 0);
    // A switch's operand is the index of its table in switchTables.
    EXPECT_EQ(script->intOperands[0], 0);
    EXPECT_EQ(script->intOperands[1], 1);
}

TEST(ClientScriptDecode, RefusesMalformedFiles) {
    const std::vector<std::uint8_t> valid = AssembleScriptOrDie(".name ok\npush_int 1\nreturn");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    // Starts from the same name and instructions as the valid file, so each case spoils only what
    // its change touches.
    const auto raw = [](auto change) {
        RawScriptFile file;
        file.body = ParseByteEscapes("6F 6B 00 | 00 00 00 00 00 01 | 00 15 00");
        file.instructionCount = 2;
        change(file);
        return EncodeRawScript(file);
    };
    std::vector<Case> cases{
        {"empty", {}},
        {"shorter than any file", ParseByteEscapes("00 00 00 00 00 00 00 00 00 00 00 00 00 01")},
        {"L beyond the file", raw([](RawScriptFile& f) { f.trailer = 0x4000; })},
        {"L = 0", raw([](RawScriptFile& f) { f.trailer = 0; })},
        {"L one past the block", raw([](RawScriptFile& f) { f.trailer = 2; })},
        {"negative count", raw([](RawScriptFile& f) { f.instructionCount = -1; })},
        {"huge count", raw([](RawScriptFile& f) { f.instructionCount = 0x7FFFFFFF; })},
        {"more instructions than counted", raw([](RawScriptFile& f) { f.instructionCount = 1; })},
        {"fewer instructions than counted", raw([](RawScriptFile& f) { f.instructionCount = 3; })},
        {"zero counted, some present", raw([](RawScriptFile& f) { f.instructionCount = 0; })},
        {"unterminated name", raw([](RawScriptFile& f) { f.body = ParseByteEscapes("6F 6B 6F"); })},
        {"unterminated string", raw([](RawScriptFile& f) {
             // The header's first byte is zero, so a string read past the body would end there and
             // pass as "AB".
             f.body = ParseByteEscapes("00 | 00 03 41 42");
             // The count matches the one instruction, which leaves the operand as the only fault.
             f.instructionCount = 1;
         })},
        {"int operand cut by the header", raw([](RawScriptFile& f) {
             // Only two of the four operand bytes are present; the next two belong to the header.
             f.body = ParseByteEscapes("00 | 00 00 00 01");
             f.instructionCount = 1;
         })},
        {"cut switch table", raw([](RawScriptFile& f) {
             // One table announces two cases, but only the pair 1 to 0 follows.
             f.switchBlock = ParseByteEscapes("01 00 02 00 00 00 01 00 00 00 00");
         })},
        {"table count beyond the block", raw([](RawScriptFile& f) { f.switchBlock = {3}; })},
        {"switch block with a tail", raw([](RawScriptFile& f) {
             // Zero tables use up one byte, and the block must be consumed exactly.
             f.switchBlock = {0, 0};
         })},
        {"more arguments than locals", raw([](RawScriptFile& f) { f.intArgs = 1; })},
    };
    ASSERT_TRUE(decodeBytes(valid));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so an earlier message cannot satisfy the check below.
        std::string error;
        EXPECT_FALSE(ClientScript::decode(c.file, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ScriptAssembler, ReportsTheLineOfAnError) {
    const char* texts[] = {"push_int 1\nbranch_eq NOWHERE", "frobnicate 3", "op 100 256",
                           "A:\nA:\nreturn"};
    const char* expected[] = {"line 2", "line 1", "line 1", "line 2"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        std::string error;
        EXPECT_TRUE(test::AssembleScript(texts[i], error).empty());
        // Searching from position 0 only makes this a prefix test; lines count from 1, and a
        // repeated label is reported at its second definition.
        EXPECT_EQ(error.rfind(expected[i], 0), 0u) << error;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
