/*
 * Keeps the latest value of each variable id in a hash map. A packet's value comes in through
 * receive, which decodes it and passes it to set; readInt looks it up with find and narrows it to
 * 32 bits.
 */
#include "tarnwick/morvith3/config/TypedVarStore.h"

#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

void TypedVarStore::set(std::int32_t id, const TypedValue& value) {
    m_values[id] = value;
}

bool TypedVarStore::receive(std::int32_t id, const ValueCodec* codec, Buffer& buffer) {
    if (codec == nullptr) {
        set(NoDefinitionId, TypedValue());
        return true;
    }
    // Decoded into a local first, so a value that is cut short leaves the stored one untouched.
    TypedValue value;
    codec->read(value, buffer);
    if (buffer.hasOverrun()) return false;
    set(id, value);
    return true;
}

const TypedValue* TypedVarStore::find(std::int32_t id) const {
    const auto found = m_values.find(id);
    return found != m_values.end() ? &found->second : nullptr;
}

std::int32_t TypedVarStore::readInt(std::int32_t id) const {
    const TypedValue* value = find(id);
    if (value == nullptr || value->empty()) return -1;
    if (const std::int32_t* number = value->intValue()) return *number;
    // The cast drops the upper half: 4294967301 (2^32 + 5) reads as 5.
    if (const std::int64_t* wide = value->longValue()) return static_cast<std::int32_t>(*wide);
    if (const ValuePosition* position = value->positionValue()) return position->level;
    return -1;
}

}  // namespace mrth::tarnwick
