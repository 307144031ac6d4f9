/*
 * Decodes database rows and answers for their columns. decodeOpcode fills one value list and one
 * type list per declared slot, and resolveDbField reads those values, turning to the row's table
 * when a column has none. Values found there are returned in place, through a pointer that shares
 * ownership of the row or table.
 */
#include "tarnwick/morvith3/config/DbRowType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DbTableType.h"
#include "tarnwick/morvith3/config/RecordFields.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t DbRowCapacity = 64;
constexpr std::uint32_t DbRowBuckets = 61;

const std::vector<TypedValue>& noValues() {
    static const std::vector<TypedValue> s_none;
    return s_none;
}

}  // namespace

bool DbRowType::decodeOpcode(int opcode, Buffer& buffer) {
    if (opcode == 4) {
        std::uint32_t table = 0;
        if (!readVarint(buffer, table)) return false;
        m_tableId = static_cast<std::int32_t>(table);
        return true;
    }
    if (opcode != 3) return true;
    const auto slots = static_cast<std::size_t>(buffer.readUnsignedByte());
    // Slots that get no entry below stay empty, which sends resolveDbField to the table's
    // defaults.
    m_columnValues.resize(slots);
    m_columnTypes.resize(slots);
    for (;;) {
        const int column = buffer.readUnsignedByte();
        // Tested before the end byte, so that a cut-off record is not taken for a finished one.
        if (buffer.hasOverrun()) return false;
        if (column == DbColumnsEnd) return true;
        const auto slot = static_cast<std::size_t>(column);
        if (slot >= slots) return false;
        // The types come first because the values are read by them.
        if (!readValueTypeList(buffer, m_columnTypes[slot])) return false;
        if (!readTypedValues(buffer, m_columnTypes[slot], m_columnValues[slot])) return false;
    }
}

const std::vector<TypedValue>& DbRowType::getColumn(std::int32_t column) const {
    return dbColumnSlot(m_columnValues, column);
}

bool DbRowType::hasValues(std::int32_t column) const {
    return !getColumn(column).empty();
}

DefinitionStore<DbRowType>& dbRowTypeStore() {
    static DefinitionStore<DbRowType> store(ConfigGroups::DbRow, DbRowCapacity, DbRowBuckets);
    return store;
}

std::shared_ptr<const DbRowType> getDbRowType(std::int32_t id) {
    return dbRowTypeStore().get(id);
}

void setDbRowTypeArchive(Archive* config) {
    dbRowTypeStore().setArchive(config);
}

std::shared_ptr<const std::vector<TypedValue>> resolveDbField(
    const std::shared_ptr<const DbRowType>& row, std::int32_t column) {
    if (row != nullptr && row->hasValues(column)) {
        // The pointer shares ownership of the row but points at a vector inside it, so no values
        // are copied.
        return {row, &row->getColumn(column)};
    }
    if (row != nullptr) {
        std::shared_ptr<const DbTableType> table = getDbTableType(row->m_tableId);
        if (table->hasDefault(column)) return {table, &table->getDefault(column)};
    }
    // Not null, though it owns nothing: the empty list is static and needs no owner.
    return {std::shared_ptr<const void>(), &noValues()};
}

}  // namespace mrth::tarnwick
