#pragma once
// Definitions of the typed server variables: one file per variable id in
// one group of an archive, each a single opcode naming the variable's value
// type. The typed-variable packet reads its value with that type's codec.
// Logic thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/config/TypedValue.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;
struct ValueType;

// The fixed table of 32-bit values whose entries opcode 2 of a definition
// names by a byte; entry 0 is every definition's own until then. No file
// gives the values: entry n holds n.
inline constexpr std::size_t TypedVarTableEntries = 256;
const std::array<std::int32_t, TypedVarTableEntries>& typedVarTable();

struct TypedVarDefinition {
    std::int32_t id = 0;
    // None when the type id has no record.
    const ValueType* type = nullptr;
    // The entry of the fixed table, not its index.
    const std::int32_t* tableEntry = typedVarTable().data();
    std::string name;

    // Opcode 1 (type byte), 2 (table byte) or 10 (name); any other refuses.
    [[nodiscard]] bool decodeOpcode(std::int32_t opcode, Buffer& buffer);
};

class TypedVarDefinitions {
public:
    enum class Lookup { Ready, Pending, Refused };
    // The failure status of a packet whose definition is missing.
    static constexpr std::int32_t NoDefinitionStatus = 1000;

    struct Result {
        std::int32_t id = -1;
        TypedValue value;
        std::int32_t errorStatus = 0;
        // The definition's group is still arriving: the value bytes stay unread.
        bool pending = false;
        // The id the packet named (-1 when even that was cut short).
        std::int32_t requestedId = -1;
    };

    TypedVarDefinitions(Archive* archive, std::int32_t group)
        : m_archive(archive), m_group(group) {}

    // Empty when the file is not ready or its opcode is refused; found, when
    // given, tells a pending file from a missing or refused one.
    std::shared_ptr<const TypedVarDefinition> load(std::int32_t id, Lookup* found = nullptr);
    // The id (short), then its value by the codec of its type. A missing,
    // pending or untyped definition gives id -1 with status 1000 and reads
    // nothing more; a value cut short sets the buffer's overrun flag.
    Result readValue(Buffer& packet);

    std::int32_t group() const { return m_group; }

private:
    Archive* m_archive;
    std::int32_t m_group;
};

}  // namespace mrth::tarnwick
