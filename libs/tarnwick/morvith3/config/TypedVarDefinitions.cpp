/*
 * Loads typed variable definitions and uses them to read values from packets. readValue takes an
 * id from the packet, load fetches and decodes that id's file, and the codec of the definition's
 * type then reads the value. Definitions are not kept here: each load decodes the file afresh.
 */
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

const std::array<std::int32_t, TypedVarTableEntries>& typedVarTable() {
    // Static storage keeps the entries at fixed addresses, which definitions rely on when they
    // hold a pointer to one.
    static constexpr std::array<std::int32_t, TypedVarTableEntries> table = [] {
        std::array<std::int32_t, TypedVarTableEntries> entries{};
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<std::int32_t>(i);
        return entries;
    }();
    return table;
}

bool TypedVarDefinition::decodeOpcode(std::int32_t opcode, Buffer& buffer) {
    switch (opcode) {
        case 1: {
            const std::int32_t typeId = buffer.readUnsignedByte();
            // An unknown type id leaves type null and still decodes; readValue is where such a
            // definition is turned away.
            type = findValueType(typeId);
            break;
        }
        case 2: {
            const std::int32_t entry = buffer.readUnsignedByte();
            if (buffer.hasOverrun()) return false;
            // A byte names one of the 256 entries.
            tableEntry = &typedVarTable()[static_cast<std::size_t>(entry)];
            break;
        }
        case 10:
            name = buffer.readString();
            break;
        default:
            return false;
    }
    return !buffer.hasOverrun();
}

std::shared_ptr<const TypedVarDefinition> TypedVarDefinitions::load(std::int32_t id,
                                                                   Lookup* found) {
    // Stays Refused for a null archive, a negative id, a missing file or a failed decode.
    Lookup answer = Lookup::Refused;
    std::shared_ptr<const TypedVarDefinition> loaded;
    if (m_archive != nullptr && id >= 0) {
        std::shared_ptr<Buffer> file;
        const CacheResult& result = m_archive->getFile(file, m_group, id, nullptr, false);
        if (result == CacheResult::Pending) {
            answer = Lookup::Pending;
        } else if (result == CacheResult::Ready && file) {
            auto definition = std::make_shared<TypedVarDefinition>();
            definition->id = id;
            // Only one opcode is read, with no loop, so a file sets either the type, the table
            // entry or the name.
            const std::int32_t opcode = file->readUnsignedByte();
            if (!file->hasOverrun() && definition->decodeOpcode(opcode, *file)) {
                loaded = std::move(definition);
                answer = Lookup::Ready;
            }
        }
    }
    if (found != nullptr) *found = answer;
    return loaded;
}

TypedVarDefinitions::Result TypedVarDefinitions::readValue(Buffer& packet) {
    Result result;
    const std::int32_t id = packet.readUnsignedShort();
    // With the id cut short, both ids stay -1 and errorStatus stays 0, unlike the
    // missing-definition case.
    if (packet.hasOverrun()) return result;
    result.requestedId = id;
    Lookup found = Lookup::Refused;
    const std::shared_ptr<const TypedVarDefinition> definition = load(id, &found);
    if (!definition || definition->type == nullptr || definition->type->m_codec == nullptr) {
        result.errorStatus = NoDefinitionStatus;
        // Tells a definition that is still arriving from one that is missing or untyped, as both
        // carry the same status.
        result.pending = found == Lookup::Pending;
        return result;
    }
    definition->type->m_codec->read(result.value, packet);
    // Set even when the value was cut short, so the packet's overrun flag must be checked as well.
    result.id = id;
    return result;
}

}  // namespace mrth::tarnwick
