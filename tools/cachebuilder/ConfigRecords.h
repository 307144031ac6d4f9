#pragma once
// Encoders of the parameter, variable, enum, inventory and struct
// definition records and of the floor records: each writes
// its field-level description as a whole record (the opcodes of the fields
// that are set, then 0). Fields left unset are left to the reader's
// defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cachebuilder/ConfigRecordWriter.h"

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

// Config group 40: a typed server variable, one opcode and no terminator.
struct TypedVarRecord {
    std::uint8_t opcode = 1;  // 1: value type, 2: table reference, 10: name
    std::uint8_t operand = 0;
    std::string name;  // opcode 10
};

// Config groups 19 (client variables) and 37 (client lists of texts).
struct VarClientRecord {
    bool persistent = false;  // opcode 2
};

// Config group 8. The text entries (opcode 5) are written before the
// integer entries (opcode 6).
struct EnumRecord {
    std::optional<std::uint8_t> keyType;                                           // opcode 1
    std::optional<std::uint8_t> valueType;                                         // opcode 2
    std::optional<std::string> defaultString;                                      // opcode 3
    std::optional<std::int32_t> defaultInt;                                        // opcode 4
    std::optional<std::vector<std::pair<std::int32_t, std::string>>> textEntries;  // opcode 5
    std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> intEntries;  // opcode 6
};

// Config group 5.
struct InvRecord {
    std::optional<std::uint16_t> size;  // opcode 2
};

// Config group 34: one opcode 249 per block.
struct StructRecord {
    std::vector<std::vector<ParamEntry>> paramBlocks;
};

// Config group 1.
struct FloorUnderlayRecord {
    std::optional<std::uint32_t> rgb;  // opcode 1
};

// Config group 4.
struct FloorOverlayRecord {
    std::optional<std::uint32_t> rgb;           // opcode 1
    std::optional<std::uint8_t> texture;        // opcode 2
    bool hideUnderlay = true;                   // false: opcode 5
    std::optional<std::uint32_t> secondaryRgb;  // opcode 7
};

[[nodiscard]] std::vector<std::uint8_t> EncodeEnum(const EnumRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeInv(const InvRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeStruct(const StructRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeFloorUnderlay(const FloorUnderlayRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeFloorOverlay(const FloorOverlayRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeParamType(const ParamTypeRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeVarBit(const VarBitRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeVarPlayer(const VarPlayerRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeVarClient(const VarClientRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeTypedVar(const TypedVarRecord& record);

}  // namespace mrth::test
