/*
 * Turns a line-based assembly text into the bytes of a script file; two further functions encode
 * hand-built script files and hex text. AssembleScript strips each line and passes it to the
 * assembler, which only collects labels and instructions. Once the last line is in, finish
 * replaces the labels by relative offsets and lays out the body; it has to wait until then because
 * a jump may name a label further down. EncodeRawScript then appends the counts and the switch
 * block. The first error ends the work and comes back as an empty result with a message.
 */
#include "cachebuilder/ScriptAssembler.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

// How an operand is read from the text. Its width in the file depends on the opcode alone and is
// chosen in finish.
enum class OperandKind { None, Int, Byte, Text, Branch };

struct Mnemonic {
    const char* name;
    std::int32_t opcode;
    OperandKind operand;
};

// Opcodes without a mnemonic are written with the op statement. The entries without an operand are
// exactly those isByteOpcode lists below 100; a new one outside that list would be written with a
// four-byte zero instead of a one-byte zero.
constexpr Mnemonic Mnemonics[] = {
    {"push_int", 0, OperandKind::Int},
    {"get_varp", 1, OperandKind::Int},
    {"set_varp", 2, OperandKind::Int},
    {"push_string", 3, OperandKind::Text},
    {"jump", 6, OperandKind::Branch},
    {"branch_ne", 7, OperandKind::Branch},
    {"branch_eq", 8, OperandKind::Branch},
    {"branch_lt", 9, OperandKind::Branch},
    {"branch_gt", 10, OperandKind::Branch},
    {"return", 21, OperandKind::None},
    {"get_varbit", 25, OperandKind::Int},
    {"set_varbit", 27, OperandKind::Int},
    {"branch_le", 31, OperandKind::Branch},
    {"branch_ge", 32, OperandKind::Branch},
    {"load_int", 33, OperandKind::Int},
    {"store_int", 34, OperandKind::Int},
    {"load_string", 35, OperandKind::Int},
    {"store_string", 36, OperandKind::Int},
    {"join", 37, OperandKind::Int},
    {"pop_int", 38, OperandKind::None},
    {"pop_string", 39, OperandKind::None},
    {"gosub", 40, OperandKind::Int},
    {"get_client_int", 42, OperandKind::Int},
    {"set_client_int", 43, OperandKind::Int},
    {"define_array", 44, OperandKind::Int},
    {"array_load", 45, OperandKind::Int},
    {"array_store", 46, OperandKind::Int},
    {"get_string_var", 47, OperandKind::Int},
    {"set_string_var", 48, OperandKind::Int},
    {"get_client_string", 49, OperandKind::Int},
    {"set_client_string", 50, OperandKind::Int},
    {"clan_setting", 74, OperandKind::Int},
    {"server_var", 76, OperandKind::Int},
};

constexpr std::int32_t SwitchOpcode = 60;

// These opcodes are followed by one byte; the others by four, except opcode 3, which carries a
// zero-ended text. The check on op operands and the output in finish share this test, so that a
// value accepted there fits its byte.
bool isByteOpcode(std::int32_t opcode) {
    return opcode >= 100 || opcode == 21 || opcode == 38 || opcode == 39;
}

// One collected statement. Its position in the list is its address for labels and jumps, whatever
// its size in bytes.
struct Instruction {
    std::int32_t opcode = 0;
    std::int32_t operand = 0;
    std::string text;
    std::string label;                                        // branch target, resolved later
    std::vector<std::pair<std::int32_t, std::string>> cases;  // switch
    std::size_t line = 0;
};

// Base 0 accepts decimal, 0x hex and octal with a leading zero, so 010 is 8. The whole word must
// be used up: 12a is no number, which is how a branch operand is told from a label.
bool parseNumber(const std::string& word, std::int64_t& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(word.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// Cuts a comment and the white space at both ends; a line with nothing else becomes empty, which
// Assembler::line accepts and skips.
std::string trimmed(std::string_view text) {
    const auto comment = text.find('#');
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Call line for each source line in order, then finish once. After either returns false, error
// holds the reason and the assembler is not meant to go on.
class Assembler {
public:
    bool line(const std::string& text, std::size_t number);
    bool finish(std::vector<std::uint8_t>& out);
    std::string error;

private:
    bool fail(std::size_t number, const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    }
    bool operand(Instruction& instruction, OperandKind kind, std::istringstream& rest,
                 const std::string& rawRest, std::size_t number);

    // Without a .name statement this stays empty, and the file still begins with the zero byte
    // that ends the name.
    std::string m_name;
    // Int locals, string locals, int arguments, string arguments, in that order. A statement fills
    // its own slot and the one two further on: .ints 3 1 sets slots 0 and 2 to 3 locals and 1
    // argument.
    std::int64_t m_counts[4] = {0, 0, 0, 0};
    std::vector<Instruction> m_instructions;
    // Label to the index of the instruction that follows it. A label after the last instruction
    // maps to the instruction count.
    std::map<std::string, std::int32_t> m_labels;
};

bool Assembler::operand(Instruction& instruction, OperandKind kind, std::istringstream& rest,
                        const std::string& rawRest, std::size_t number) {
    std::string word;
    std::int64_t value = 0;
    switch (kind) {
        case OperandKind::None:
            return true;
        case OperandKind::Text: {
            const auto open = rawRest.find('"');
            // The text runs from the first quote to the last, so inner quotes need no escape, but
            // a comment after the text must not contain a quote. With a single quote both searches
            // find the same place, which is an error.
            const auto close = rawRest.rfind('"');
            if (open == std::string::npos || close == open)
                return fail(number, "text operand needs quotes");
            instruction.text = rawRest.substr(open + 1, close - open - 1);
            return true;
        }
        case OperandKind::Branch:
            if (!(rest >> word)) return fail(number, "missing branch target");
            // A number is taken as the finished offset and not adjusted later. A label that reads
            // as a number can therefore not be a branch target by name.
            if (parseNumber(word, value)) {
                instruction.operand = static_cast<std::int32_t>(value);
            } else {
                instruction.label = word;
            }
            return true;
        case OperandKind::Int:
        case OperandKind::Byte:
            if (!(rest >> word) || !parseNumber(word, value)) return fail(number, "missing number");
            if (kind == OperandKind::Byte && (value < 0 || value > 255))
                return fail(number, "byte operand outside 0..255");
            // Keeps the low 32 bits, so 0xFFFFFFFF and -1 give the same operand.
            instruction.operand = static_cast<std::int32_t>(value);
            return true;
    }
    return true;
}

// Expects text without leading white space: the rest of the line is cut off by the first word's
// length, which is right only if that word starts at position 0.
bool Assembler::line(const std::string& text, std::size_t number) {
    if (text.empty()) return true;
    std::istringstream words(text);
    std::string head;
    words >> head;
    const std::string rest = text.substr(head.size());
    // Nothing after the colon is read, so an instruction needs a line of its own. Several labels
    // may stand before the same instruction.
    if (head.back() == ':') {
        const std::string label = head.substr(0, head.size() - 1);
        if (!m_labels.emplace(label, static_cast<std::int32_t>(m_instructions.size())).second)
            return fail(number, "label " + label + " defined twice");
        return true;
    }
    if (head == ".name") {
        m_name = trimmed(rest);
        return true;
    }
    if (head == ".ints" || head == ".strings") {
        const std::size_t at = head == ".ints" ? 0 : 1;
        if (!(words >> m_counts[at] >> m_counts[at + 2])) return fail(number, "needs two counts");
        return true;
    }
    Instruction instruction;
    instruction.line = number;
    // Takes any 16-bit opcode. The operand may be left out and is then 0, except for opcode 3,
    // which needs its quoted text.
    if (head == "op") {
        std::int64_t opcode = 0;
        std::string word;
        if (!(words >> word) || !parseNumber(word, opcode) || opcode < 0 || opcode > 0xFFFF)
            return fail(number, "op needs an opcode 0..65535");
        instruction.opcode = static_cast<std::int32_t>(opcode);
        std::string word2;
        std::int64_t value = 0;
        if (instruction.opcode == 3) {
            if (!operand(instruction, OperandKind::Text, words, rest, number)) return false;
        } else if (words >> word2) {
            if (!parseNumber(word2, value)) return fail(number, "operand must be a number");
            if (isByteOpcode(instruction.opcode) && (value < 0 || value > 255))
                return fail(number, "byte operand outside 0..255");
            instruction.operand = static_cast<std::int32_t>(value);
        }
        m_instructions.push_back(std::move(instruction));
        return true;
    }
    if (head == "switch") {
        instruction.opcode = SwitchOpcode;
        std::string entry;
        // Each case is split at its first colon: 5:done jumps to done on value 5. What follows the
        // colon is looked up as a label even if it is a number.
        while (words >> entry) {
            const auto colon = entry.find(':');
            std::int64_t value = 0;
            if (colon == std::string::npos || !parseNumber(entry.substr(0, colon), value))
                return fail(number, "switch case must be VALUE:LABEL");
            instruction.cases.emplace_back(static_cast<std::int32_t>(value),
                                           entry.substr(colon + 1));
        }
        m_instructions.push_back(std::move(instruction));
        return true;
    }
    for (const Mnemonic& mnemonic : Mnemonics) {
        if (head != mnemonic.name) continue;
        instruction.opcode = mnemonic.opcode;
        if (!operand(instruction, mnemonic.operand, words, rest, number)) return false;
        m_instructions.push_back(std::move(instruction));
        return true;
    }
    return fail(number, "unknown statement " + head);
}

// Writes the body and the switch tables side by side in one pass, since a switch instruction's
// operand is the number of its table.
bool Assembler::finish(std::vector<std::uint8_t>& out) {
    ByteWriter stream;
    for (const char c : m_name) stream.u8(static_cast<std::uint8_t>(c));
    stream.u8(0);
    ByteWriter switches;
    std::int32_t tableCount = 0;
    ByteWriter tables;
    for (std::size_t pc = 0; pc < m_instructions.size(); ++pc) {
        Instruction& instruction = m_instructions[pc];
        const auto offsetTo = [&](const std::string& label, std::int32_t& offset) {
            const auto found = m_labels.find(label);
            if (found == m_labels.end()) return fail(instruction.line, "unknown label " + label);
            // Counted from the instruction after the jump: a jump at 2 to a label at 5 gives 5 - 2
            // - 1 = 2, and one at 5 back to 2 gives -4.
            offset = found->second - static_cast<std::int32_t>(pc) - 1;
            return true;
        };
        if (!instruction.label.empty() && !offsetTo(instruction.label, instruction.operand))
            return false;
        // Without cases no table is added and the operand stays as it was, so op 60 with a number
        // passes through unchanged.
        if (instruction.opcode == SwitchOpcode && !instruction.cases.empty()) {
            instruction.operand = tableCount++;
            // A table is its case count, then a value and an offset for each case. The offsets are
            // relative to the switch itself, like those of a branch.
            tables.u16(static_cast<std::uint32_t>(instruction.cases.size()));
            for (const auto& [value, label] : instruction.cases) {
                std::int32_t offset = 0;
                if (!offsetTo(label, offset)) return false;
                tables.u32(static_cast<std::uint32_t>(value));
                tables.u32(static_cast<std::uint32_t>(offset));
            }
        }
        stream.u16(static_cast<std::uint32_t>(instruction.opcode));
        if (instruction.opcode == 3) {
            for (const char c : instruction.text) stream.u8(static_cast<std::uint8_t>(c));
            stream.u8(0);
        } else if (isByteOpcode(instruction.opcode)) {
            stream.u8(static_cast<std::uint32_t>(instruction.operand));
        } else {
            stream.u32(static_cast<std::uint32_t>(instruction.operand));
        }
    }
    if (tableCount > 255) return fail(0, "more than 255 switch tables");
    RawScriptFile file;
    file.body = stream.take();
    file.instructionCount = static_cast<std::int32_t>(m_instructions.size());
    file.intLocals = static_cast<std::uint16_t>(m_counts[0]);
    file.stringLocals = static_cast<std::uint16_t>(m_counts[1]);
    file.intArgs = static_cast<std::uint16_t>(m_counts[2]);
    file.stringArgs = static_cast<std::uint16_t>(m_counts[3]);
    switches.u8(static_cast<std::uint32_t>(tableCount));
    switches.bytes(tables.data());
    file.switchBlock = switches.take();
    // The file gives the block's length in 16 bits. With a single table that allows 8191 cases: 1
    // + 2 + 8191 * 8 = 65531 bytes.
    if (file.switchBlock.size() > 0xFFFF) return fail(0, "switch block too long");
    out = EncodeRawScript(file);
    return true;
}

}  // namespace

std::vector<std::uint8_t> AssembleScript(std::string_view text, std::string& error) {
    Assembler assembler;
    std::size_t number = 0;
    std::size_t start = 0;
    // The test includes the end of the text, so an empty text or one ending in a newline yields a
    // last empty line, which does no harm.
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        ++number;
        std::string code = trimmed(line);
        // The stripped line only serves to recognise the statement; the raw line is then taken
        // again. A text given through op 3 does not get this, so a '#' in it starts a comment.
        if (code.rfind("push_string", 0) == 0 || code.rfind(".name", 0) == 0) {
            code = std::string(line);  // keep '#' and spaces inside texts
            while (!code.empty() && (code.back() == '\r' || code.back() == ' ')) code.pop_back();
            code.erase(0, code.find_first_not_of(" \t"));
        }
        if (!assembler.line(code, number)) {
            error = assembler.error;
            return {};
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::vector<std::uint8_t> out;
    if (!assembler.finish(out)) {
        error = assembler.error;
        return {};
    }
    return out;
}

// For scripts built into the program, where an error is a programming mistake. An empty result is
// a sure sign of failure, as even an empty script has the byte that ends its name.
std::vector<std::uint8_t> AssembleScriptOrDie(std::string_view text) {
    std::string error;
    std::vector<std::uint8_t> file = AssembleScript(text, error);
    if (file.empty()) {
        std::fprintf(stderr, "script assembler: %s\n", error.c_str());
        std::abort();
    }
    return file;
}

// The length of the switch block comes last, so that a reader can work back from the end of the
// file to the counts and the body. Setting trailer writes that value instead of the real length,
// and nothing is checked here.
std::vector<std::uint8_t> EncodeRawScript(const RawScriptFile& file) {
    ByteWriter out;
    out.bytes(file.body);
    out.u32(static_cast<std::uint32_t>(file.instructionCount));
    out.u16(file.intLocals);
    out.u16(file.stringLocals);
    out.u16(file.intArgs);
    out.u16(file.stringArgs);
    out.bytes(file.switchBlock);
    out.u16(file.trailer.value_or(static_cast<std::uint16_t>(file.switchBlock.size())));
    return out.take();
}

// Takes hex digits two at a time and skips the separators even inside a pair: both "0A|1F" and "0
// A1 F" give 0A 1F. A single digit left at the end adds no byte.
std::vector<std::uint8_t> ParseByteEscapes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::string pair;
    for (const char c : text) {
        if (c == ' ' || c == '|' || c == '\n' || c == '\t') continue;
        pair += c;
        if (pair.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}

}  // namespace mrth::test
