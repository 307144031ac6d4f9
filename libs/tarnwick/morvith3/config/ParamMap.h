#pragma once
// The numbered parameters of a location, character, object or struct
// definition: integers or texts by parameter id, filled by the definition's
// opcode 249 and never changed once the definition is cached.
//
// Opcode 249 payload (big-endian):
//   count (1), then count entries of
//   kind (1: 1 = text, anything else = integer), key (3), value (a
//   0-terminated CP1252 text, or 4 bytes)
// A key given again, in one payload or a later one, keeps the last value
// and kind.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mrth::tarnwick {

class Buffer;

struct ParamValue {
    std::int32_t m_intValue = 0;
    std::string m_stringValue;  // UTF-8
    bool m_isString = false;
};

class ParamMap {
public:
    // Reads one opcode 249 payload into the map. False, with the map holding
    // what was read, when the count is more than the bytes left can hold or
    // the payload runs out.
    [[nodiscard]] bool decode(Buffer& buffer);

    // The integer of key; the default when absent or a text.
    std::int32_t getInt(std::int32_t key, std::int32_t defaultValue) const;
    // The text of key; the default when absent or an integer.
    std::string getString(std::int32_t key, std::string_view defaultValue) const;

    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }

private:
    std::unordered_map<std::int32_t, ParamValue> m_values;
};

}  // namespace mrth::tarnwick
