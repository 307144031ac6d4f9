#pragma once
// Enums (config group 8, one file per enum id): lookup tables that scripts
// read, integer keys to integers or texts, with declared key and value
// types and defaults for keys they do not hold. Keys are unsorted and need
// not be unique: the first equal key wins.
//
// Record opcodes:
//   1: keyType (1), 2: valueType (1): the bytes as they are (no code page)
//   3: defaultString (text), 4: defaultInt (4)
//   5: count (2), then count × (key (4), text): keys and stringValues
//   6: count (2), then count × (key (4), value (4)): keys and intValues
// A later opcode 5 or 6 replaces the keys; the value array of the other
// kind keeps its length, so a lookup checks its index against the array it
// reads and answers the default past it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ScriptValue.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct EnumType {
    static constexpr const char* TypeName = "enum";
    static constexpr std::uint16_t StringType = 's';

    std::uint16_t m_keyType = 0;
    std::uint16_t m_valueType = 0;
    std::string m_defaultString = "null";
    std::int32_t m_defaultInt = 0;
    std::int32_t m_count = 0;
    std::vector<std::int32_t> m_keys;
    std::vector<std::int32_t> m_intValues;
    std::vector<std::string> m_stringValues;

    bool decodeOpcode(int opcode, Buffer& buffer);
    std::int32_t getCount() const { return m_count; }

    // The script's typed lookup: with types other than the enum's, 0 (or
    // "null" for the text type 's'); else the value of the first equal key,
    // or the default.
    // Named in full: the interface library has a ScriptValue of its own in
    // this namespace.
    mrth::ScriptValue lookup(std::uint16_t keyType, std::uint16_t valueType,
                             std::int32_t key) const;
    // The text lookup without types: the text of the first equal key when
    // the enum holds texts, else defaultString.
    std::string lookupString(std::int32_t key) const;
};

// Never empty: an enum without a file has no entries, "null" and 0.
std::shared_ptr<const EnumType> getEnumType(std::int32_t id);
void setEnumTypeArchive(Archive* config);
DefinitionStore<EnumType>& enumTypeStore();

}  // namespace mrth::tarnwick
