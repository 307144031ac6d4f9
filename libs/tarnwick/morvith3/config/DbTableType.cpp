/*
 * Decodes a table's column types and defaults from its record and serves them from one store
 * shared by the whole process. The store calls decodeOpcode for each nonzero opcode, and a false
 * return makes it replace the half-read object with an empty one. The accessors all go through
 * dbColumnSlot, so callers need not check a column number first.
 */
#include "tarnwick/morvith3/config/DbTableType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t DbTableCapacity = 64;
constexpr std::uint32_t DbTableBuckets = 61;
constexpr int HasDefaults = 0x80;

}  // namespace

bool DbTableType::decodeOpcode(int opcode, Buffer& buffer) {
    if (opcode != 1) return true;
    const auto slots = static_cast<std::size_t>(buffer.readUnsignedByte());
    m_columnTypes.resize(slots);
    for (;;) {
        const int entry = buffer.readUnsignedByte();
        if (buffer.hasOverrun()) return false;
        // 255 is also column 127 with the defaults bit set, so column 127 can be listed only
        // without defaults.
        if (entry == DbColumnsEnd) return true;
        const auto column = static_cast<std::size_t>(entry & 0x7F);
        if (column >= m_columnTypes.size()) return false;
        // The types must come before the defaults, which are read with them.
        if (!readValueTypeList(buffer, m_columnTypes[column])) return false;
        if ((entry & HasDefaults) == 0) continue;
        if (m_defaults.empty()) m_defaults.resize(slots);
        // Matters when opcode 1 repeats with more slots: m_defaults keeps its first size, so after
        // 3 slots and then 5, defaults for column 4 refuse the record.
        if (column >= m_defaults.size()) return false;
        if (!readTypedValues(buffer, m_columnTypes[column], m_defaults[column])) return false;
    }
}

const ValueTypeList& DbTableType::getColumn(std::int32_t column) const {
    return dbColumnSlot(m_columnTypes, column);
}

bool DbTableType::hasDefault(std::int32_t column) const {
    return !dbColumnSlot(m_defaults, column).empty();
}

const std::vector<TypedValue>& DbTableType::getDefault(std::int32_t column) const {
    return dbColumnSlot(m_defaults, column);
}

DefinitionStore<DbTableType>& dbTableTypeStore() {
    static DefinitionStore<DbTableType> store(ConfigGroups::DbTable, DbTableCapacity,
                                              DbTableBuckets);
    return store;
}

std::shared_ptr<const DbTableType> getDbTableType(std::int32_t id) {
    return dbTableTypeStore().get(id);
}

void setDbTableTypeArchive(Archive* config) {
    dbTableTypeStore().setArchive(config);
}

}  // namespace mrth::tarnwick
