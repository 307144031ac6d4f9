/*
 * Fills a map of numbered parameters from a binary payload and answers typed lookups on it.
 * Decoding bounds the entry count first, then stores each entry only once it has been read in
 * full. Lookups check the stored kind, so a value of the other kind gives the caller's default.
 */
#include "tarnwick/morvith3/config/ParamMap.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Kind, key and the shortest value (an empty text's 0 byte).
constexpr std::uint64_t SmallestEntryBytes = 1 + 3 + 1;
constexpr int TextKind = 1;

}  // namespace

bool ParamMap::decode(Buffer& buffer) {
    const int count = buffer.readUnsignedByte();
    if (buffer.hasOverrun()) return false;
    // Dividing gives the most entries the bytes left could hold: with 12 left, 12 / 5 = 2, so a
    // count of 3 is refused before the loop.
    if (static_cast<std::uint64_t>(count) > buffer.remaining() / SmallestEntryBytes) return false;
    for (int i = 0; i < count; ++i) {
        const bool isString = buffer.readUnsignedByte() == TextKind;
        const std::int32_t key = buffer.readUnsignedMedium();
        if (isString) {
            std::string text = buffer.readString();
            if (buffer.hasOverrun()) return false;
            ParamValue& value = m_values[key];
            value.m_isString = true;
            value.m_stringValue = std::move(text);
        } else {
            const std::int32_t number = buffer.readInt();
            if (buffer.hasOverrun()) return false;
            ParamValue& value = m_values[key];
            // Any earlier text under this key stays in m_stringValue; the flag alone decides which
            // field is read.
            value.m_isString = false;
            value.m_intValue = number;
        }
    }
    return true;
}

std::int32_t ParamMap::getInt(std::int32_t key, std::int32_t defaultValue) const {
    const auto found = m_values.find(key);
    if (found == m_values.end() || found->second.m_isString) return defaultValue;
    return found->second.m_intValue;
}

std::string ParamMap::getString(std::int32_t key, std::string_view defaultValue) const {
    const auto found = m_values.find(key);
    if (found == m_values.end() || !found->second.m_isString) return std::string(defaultValue);
    return found->second.m_stringValue;
}

}  // namespace mrth::tarnwick
