#pragma once
// Encoders of the parameter and variable definition records: each writes
// its field-level description as a whole record (the opcodes of the fields
// that are set, then 0). Fields left unset are left to the reader's
// defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mrth::test {

// Config group 11.
struct ParamTypeRecord {
    std::optional<std::uint8_t> typeByte;      // opcode 1: the CP1252 byte of the type character
    std::optional<std::int32_t> defaultInt;    // opcode 2
    bool autoDisable = true;                   // false: opcode 4
    std::optional<std::string> defaultString;  // opcode 5 (UTF-8)
};

// Config group 14.
struct VarBitRecord {
    struct Range {
        std::uint16_t baseVar = 0;
        std::uint8_t lowBit = 0;
        std::uint8_t highBit = 0;
    };
    std::optional<Range> range;  // opcode 1
};

// Config group 16.
struct VarPlayerRecord {
    std::optional<std::uint16_t> clientCode;  // opcode 5
};

// Config groups 19 (client variables) and 37 (client lists of texts).
struct VarClientRecord {
    bool persistent = false;  // opcode 2
};

[[nodiscard]] std::vector<std::uint8_t> EncodeParamType(const ParamTypeRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeVarBit(const VarBitRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeVarPlayer(const VarPlayerRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeVarClient(const VarClientRecord& record);

}  // namespace mrth::test
