/*
 * Decodes enum records and answers key lookups by a linear scan. Keys and values sit in parallel
 * arrays that share an index: a lookup first finds the key's position, then reads the value array
 * there. A position of -1, or one past the end of that array, gives the default. Decoded enums
 * come from one shared store, which keeps the 64 most recently used.
 */
#include "tarnwick/morvith3/config/EnumType.h"

#include <algorithm>

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t EnumCapacity = 64;
constexpr std::uint32_t EnumBuckets = 61;
// A key and the shortest text (its 0); a key and an integer.
constexpr std::uint64_t SmallestTextEntryBytes = 5;
constexpr std::uint64_t IntEntryBytes = 8;

// The position of the first key equal to key, or -1.
std::ptrdiff_t firstIndexOf(const std::vector<std::int32_t>& keys, std::int32_t key) {
    const auto found = std::find(keys.begin(), keys.end(), key);
    return found == keys.end() ? -1 : found - keys.begin();
}

// Gives a pointer, not a value, so that the caller can tell a missing entry from a stored 0 or
// empty text. It points into the vector and must not outlive it.
template <class T>
const T* valueAt(const std::vector<T>& values, std::ptrdiff_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return nullptr;
    return &values[static_cast<std::size_t>(index)];
}

}  // namespace

bool EnumType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            m_keyType = static_cast<std::uint16_t>(buffer.readUnsignedByte());
            break;
        case 2:
            m_valueType = static_cast<std::uint16_t>(buffer.readUnsignedByte());
            break;
        case 3:
            m_defaultString = buffer.readString();
            break;
        case 4:
            m_defaultInt = buffer.readInt();
            break;
        case 5:
        case 6: {
            const bool texts = opcode == 5;
            const std::int32_t count = buffer.readUnsignedShort();
            const std::uint64_t entryBytes = texts ? SmallestTextEntryBytes : IntEntryBytes;
            // Tested before the arrays grow, so a false count cannot cause a large allocation.
            // With 20 bytes left, up to 4 text entries pass (20 / 5) but only 2 integer entries
            // (20 / 8).
            if (buffer.hasOverrun() ||
                static_cast<std::uint64_t>(count) > buffer.remaining() / entryBytes)
                return false;
            m_count = count;
            m_keys.resize(static_cast<std::size_t>(count));
            if (texts) {
                m_stringValues.resize(static_cast<std::size_t>(count));
            } else {
                m_intValues.resize(static_cast<std::size_t>(count));
            }
            for (std::size_t i = 0; i < m_keys.size(); ++i) {
                m_keys[i] = buffer.readInt();
                if (texts) {
                    // Texts can be longer than the minimum counted above, so the bytes may still
                    // run out here; decodeRecord sees the overrun after the return and refuses the
                    // record.
                    m_stringValues[i] = buffer.readString();
                } else {
                    m_intValues[i] = buffer.readInt();
                }
            }
            break;
        }
        default:
            break;
    }
    return true;
}

ScriptValue EnumType::lookup(std::uint16_t keyType, std::uint16_t valueType,
                             std::int32_t key) const {
    // The caller's value type, not the enum's, picks the kind of answer, so a script asking for
    // text gets text even on a mismatch. The mismatch answers are fixed and ignore the enum's own
    // defaults.
    const bool text = valueType == StringType;
    if (keyType != m_keyType || valueType != m_valueType)
        return text ? ScriptValue("null") : ScriptValue(0);
    const std::ptrdiff_t index = firstIndexOf(m_keys, key);
    if (text) {
        const std::string* value = valueAt(m_stringValues, index);
        return ScriptValue(value != nullptr ? *value : m_defaultString);
    }
    const std::int32_t* value = valueAt(m_intValues, index);
    return ScriptValue(value != nullptr ? *value : m_defaultInt);
}

std::string EnumType::lookupString(std::int32_t key) const {
    // Only the value type is checked; the key type plays no part here.
    if (m_valueType != StringType) return m_defaultString;
    const std::string* value = valueAt(m_stringValues, firstIndexOf(m_keys, key));
    return value != nullptr ? *value : m_defaultString;
}

DefinitionStore<EnumType>& enumTypeStore() {
    static DefinitionStore<EnumType> store(ConfigGroups::Enum, EnumCapacity, EnumBuckets);
    return store;
}

std::shared_ptr<const EnumType> getEnumType(std::int32_t id) {
    return enumTypeStore().get(id);
}

void setEnumTypeArchive(Archive* config) {
    // Also empties the cache, so the next lookup decodes from the new archive, while enums already
    // handed out stay valid for their holders.
    enumTypeStore().setArchive(config);
}

}  // namespace mrth::tarnwick
