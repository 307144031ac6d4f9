#pragma once
// One decoded client script: its instructions, local and argument counts and
// switch tables. Shared, never copied: the script cache, the interpreter's
// current script and every call frame hold the same object.
//
// File layout (big-endian): name (CP1252, 0-ended), instruction stream,
// then at size - L - 14 the instruction count (4), int locals, string
// locals, int arguments, string arguments (2 each), the switch block of L
// bytes (table count byte, then per table a 16-bit entry count and pairs of
// case value and offset, 4 bytes each) and L itself in the last two bytes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace mrth::tarnwick {

class ScriptCode;

// Where a script keeps its pre-decoded form (ScriptCode::of builds it on the
// first run). Never copied: a copy of the script, which may then be changed,
// builds its own.
class ScriptCodeSlot {
public:
    ScriptCodeSlot() = default;
    ScriptCodeSlot(const ScriptCodeSlot&) {}
    ScriptCodeSlot& operator=(const ScriptCodeSlot&) {
        built.reset();
        return *this;
    }
    std::shared_ptr<const ScriptCode> built;
};

class ClientScript {
public:
    using SwitchTable = std::unordered_map<std::int32_t, std::int32_t>;

    // Opcodes whose operand is one byte although they are below 100.
    static constexpr bool hasByteOperand(std::int32_t opcode) {
        return opcode >= 100 || opcode == 21 || opcode == 38 || opcode == 39;
    }
    static constexpr std::int32_t PushStringOpcode = 3;
    // The smallest file: a 0 name byte, the 12-byte header, the table count
    // and L.
    static constexpr std::size_t MinFileBytes = 1 + 12 + 1 + 2;

    // The whole file decoded, or null when it is malformed (error says
    // why): L below 1 or beyond the file, a header that starts inside the
    // name, counts beyond what the bytes can hold, a switch block that does
    // not end exactly at the trailer, any operand, string or table past its
    // end, or a stream holding more or fewer instructions than counted.
    [[nodiscard]] static std::shared_ptr<ClientScript> decode(std::span<const std::uint8_t> file,
                                                              std::string& error);

    // The cache key as a 64-bit number: the id, or the trigger key << 16.
    static std::int64_t keyOfId(std::int32_t id) { return id; }
    static std::int64_t keyOfTriggerKey(std::int32_t triggerKey) {
        return static_cast<std::int64_t>(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(triggerKey)) << 16);
    }

    std::int32_t instructionCount() const { return static_cast<std::int32_t>(opcodes.size()); }

    std::string name;
    std::int64_t key = 0;
    std::vector<std::int32_t> opcodes;
    std::vector<std::int32_t> intOperands;
    std::vector<std::string> stringOperands;
    std::int32_t intLocalCount = 0;
    std::int32_t stringLocalCount = 0;
    std::int32_t intArgCount = 0;
    std::int32_t stringArgCount = 0;
    std::int32_t trigger = 0;
    std::vector<SwitchTable> switchTables;
    mutable ScriptCodeSlot code;
};

using ClientScriptHandle = std::shared_ptr<const ClientScript>;

}  // namespace mrth::tarnwick
