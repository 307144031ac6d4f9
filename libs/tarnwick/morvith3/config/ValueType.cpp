/*
 * Keeps a registry of value types by id and decodes data described by them. readValueTypeList
 * turns ids into pointers to registry records, and readTypedValues uses such a list to pick the
 * codec for each value. The records copy the codec pointers when initVarTypeDefaults runs, so
 * initVarTypeCodecs must come first; type lists point into the registry and must not be used after
 * destroyVarTypeDefaults.
 */
#include "tarnwick/morvith3/config/ValueType.h"

#include <unordered_map>

#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

std::unordered_map<std::int32_t, ValueType>& registry() {
    static std::unordered_map<std::int32_t, ValueType> s_registry;
    return s_registry;
}

void add(std::int32_t id, const ValueCodec* codec, TypedValue defaultValue) {
    auto [entry, inserted] = registry().try_emplace(id);
    if (!inserted) return;
    entry->second.m_id = id;
    entry->second.m_codec = codec;
    entry->second.m_defaultValue = std::move(defaultValue);
}

bool isLongWithDefaultMinusOne(std::int32_t id) {
    return id == 35 || id == 49 || id == 56 || id == 71 || id == 115 || id == 116;
}

}  // namespace

void initVarTypeDefaults() {
    add(0, intCodec(), TypedValue(0));
    add(1, intCodec(), TypedValue(0));
    add(36, stringCodec(), TypedValue(std::string_view()));
    add(110, longCodec(), TypedValue(0));
    // The range has 117 ids; less the 5 skipped, plus the 4 added above and the 9 added below,
    // that makes 125 records.
    for (std::int32_t id = 2; id <= 118; ++id) {
        if (id == 36 || id == 110 || id == 50 || id == 52 || id == 82) continue;
        add(id, isLongWithDefaultMinusOne(id) ? longCodec() : intCodec(), TypedValue(-1));
    }
    for (std::int32_t id = 200; id <= 208; ++id) add(id, intCodec(), TypedValue(-1));
}

void destroyVarTypeDefaults() {
    registry().clear();
}

const ValueType* findValueType(std::int32_t id) {
    const auto found = registry().find(id);
    return found != registry().end() ? &found->second : nullptr;
}

std::size_t valueTypeCount() {
    return registry().size();
}

bool readValueTypeList(Buffer& buffer, ValueTypeList& list) {
    const std::uint64_t count = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    // An id takes at least one byte, so an impossible count is refused before the list is sized.
    if (buffer.hasOverrun() || count > buffer.remaining()) return false;
    list.assign(count, nullptr);
    bool complete = true;
    for (const ValueType*& type : list) {
        type = findValueType(buffer.readUnsignedSmart());
        // The loop goes on after an unknown id, so the remaining entries are still filled and
        // their bytes consumed.
        complete = complete && type != nullptr;
    }
    return complete && !buffer.hasOverrun();
}

bool readTypedValues(Buffer& buffer, const ValueTypeList& types, std::vector<TypedValue>& values) {
    values.clear();
    const std::uint64_t tuples = static_cast<std::uint64_t>(buffer.readUnsignedSmart());
    const std::uint64_t perTuple = types.size();
    if (buffer.hasOverrun()) return false;
    for (const ValueType* type : types) {
        if (type == nullptr || type->m_codec == nullptr) return false;
    }
    // Dividing avoids an overflow of tuples * perTuple. With 10 bytes left and 3 types, 10 / 3
    // allows 3 tuples and refuses 4. An empty type list skips the division and ends with no
    // values.
    if (perTuple != 0 && tuples > buffer.remaining() / perTuple) return false;
    values.resize(tuples * perTuple);
    for (std::uint64_t i = 0; i < values.size(); ++i) {
        // With 3 types, value 7 belongs to tuple 2 and uses type 1.
        types[i % perTuple]->m_codec->readStored(values[i], buffer);
        if (buffer.hasOverrun()) {
            values.clear();
            return false;
        }
    }
    return true;
}

}  // namespace mrth::tarnwick
