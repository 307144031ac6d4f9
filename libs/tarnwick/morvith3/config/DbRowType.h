#pragma once
// Database rows (config group 38, one file per row id): the values of one
// row of one table, with the types they were written with.
//
// Record opcodes:
//   3: n (1) column slots; then entries until the column byte 255: the
//      column (below n), its type list, then its values (ValueType.h)
//   4: tableId (varint)
// A column at or beyond the declared slots, a type id without a record, a
// count beyond the bytes left and a varint longer than 5 bytes refuse the
// record: the row is then empty (no columns, table 0), as for a missing
// file.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/ValueType.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct DbRowType {
    static constexpr const char* TypeName = "database row";

    std::vector<std::vector<TypedValue>> m_columnValues;  // one per column slot
    std::vector<ValueTypeList> m_columnTypes;             // one per column slot
    std::int32_t m_tableId = 0;

    bool decodeOpcode(int opcode, Buffer& buffer);

    // The column's values; empty beyond the slots.
    const std::vector<TypedValue>& getColumn(std::int32_t column) const;
    bool hasValues(std::int32_t column) const;
};

// Never empty: a row without a file has no columns and table 0.
std::shared_ptr<const DbRowType> getDbRowType(std::int32_t id);
void setDbRowTypeArchive(Archive* config);
DefinitionStore<DbRowType>& dbRowTypeStore();

// A field of a row as scripts read it: the row's values of the column when
// it has some, else the defaults of the row's table for it, else empty. The
// pointer keeps the row or table that holds the values alive.
std::shared_ptr<const std::vector<TypedValue>> resolveDbField(
    const std::shared_ptr<const DbRowType>& row, std::int32_t column);

}  // namespace mrth::tarnwick
