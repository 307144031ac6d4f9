#pragma once
// The typed server variables: the current value of each by variable id.
// The client makes one when the first typed-variable packet arrives; the
// packet decodes its value with the codec of the variable's definition and
// stores it here. Values are replaced, never removed. Logic thread only.

#include <cstdint>
#include <unordered_map>

#include "tarnwick/morvith3/config/TypedValue.h"

namespace mrth::tarnwick {

class Buffer;
class ValueCodec;

class TypedVarStore {
public:
    // Variables without a definition are stored under this id.
    static constexpr std::int32_t NoDefinitionId = -1;

    // Stores a copy of value under id, replacing what it held.
    void set(std::int32_t id, const TypedValue& value);
    // The packet's value: decoded with codec's read and stored under id; with
    // no codec (no definition) an empty value is stored under -1 and nothing
    // is read. False, storing nothing, when the value is cut short.
    [[nodiscard]] bool receive(std::int32_t id, const ValueCodec* codec, Buffer& buffer);

    // The stored value, or null.
    const TypedValue* find(std::int32_t id) const;
    // As scripts read a variable: -1 when absent or empty; an int, or the low
    // 32 bits of a long; a position's level; -1 for a text (it has no
    // integer).
    std::int32_t readInt(std::int32_t id) const;
    std::size_t size() const { return m_values.size(); }

private:
    std::unordered_map<std::int32_t, TypedValue> m_values;
};

}  // namespace mrth::tarnwick
