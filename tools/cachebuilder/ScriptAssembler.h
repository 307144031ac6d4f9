#pragma once
// The client-script assembler: text to whole script files of the layout
// ClientScript::decode reads, for tests, fuzz seeds and the sample cache.
//
// One statement a line; '#' starts a comment.
//   .name TEXT              the script's name (default empty)
//   .ints LOCALS ARGS       int local and argument counts (default 0 0)
//   .strings LOCALS ARGS    string local and argument counts
//   LABEL:                  names the next instruction
//   MNEMONIC [OPERAND]      a core op by name (table in the source), e.g.
//                           push_int 5, push_string "a b", branch_lt LOOP
//   op N [OPERAND]          any opcode by number; the operand is a number
//                           (a byte for 21, 38, 39 and 100 up)
//   switch V:LABEL ...      op 60 with a new switch table of its own (a
//                           repeated case value is written twice, in order)
// Branch and jump operands are labels or numeric offsets, relative to the
// branching instruction (offset k continues at index pc + k + 1).
//
// Raw mode builds malformed files: hand-set counts, switch block and
// trailer around bytes given with escapes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::test {

// The file, or empty with error set (line number and reason).
[[nodiscard]] std::vector<std::uint8_t> AssembleScript(std::string_view text, std::string& error);
// AssembleScript that aborts the program on an error: for fixed texts.
[[nodiscard]] std::vector<std::uint8_t> AssembleScriptOrDie(std::string_view text);

struct RawScriptFile {
    std::vector<std::uint8_t> body;  // name and instruction stream, as given
    std::int32_t instructionCount = 0;
    std::uint16_t intLocals = 0;
    std::uint16_t stringLocals = 0;
    std::uint16_t intArgs = 0;
    std::uint16_t stringArgs = 0;
    std::vector<std::uint8_t> switchBlock{0};  // table count byte and tables
    std::optional<std::uint16_t> trailer;      // default: switchBlock's length
};
[[nodiscard]] std::vector<std::uint8_t> EncodeRawScript(const RawScriptFile& file);
// Hex byte pairs separated by spaces or '|' ("74 00 | 00 15 00").
[[nodiscard]] std::vector<std::uint8_t> ParseByteEscapes(std::string_view text);

}  // namespace mrth::test
