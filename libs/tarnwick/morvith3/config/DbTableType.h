#pragma once
// Database tables (config group 39, one file per table id): the typed
// columns of a table and the default values of those that have them.
//
// Record opcodes:
//   1: n (1) column slots; then entries until the byte 255, each c (1):
//      column c & 0x7F, its type list (ValueType.h); when c & 0x80 also
//      its default values (readTypedValues with those types). The default
//      slots are sized to n the first time a column has defaults.
// A column at or beyond the declared slots, a type id without a record and
// a count beyond the bytes left refuse the record: the table is then empty,
// as for a missing file.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/ValueType.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct DbTableType {
    static constexpr const char* TypeName = "database table";

    std::vector<ValueTypeList> m_columnTypes;         // one per column slot
    std::vector<std::vector<TypedValue>> m_defaults;  // none until a column has defaults

    bool decodeOpcode(int opcode, Buffer& buffer);

    // The column's types; empty beyond the slots.
    const ValueTypeList& getColumn(std::int32_t column) const;
    bool hasDefault(std::int32_t column) const;
    // The column's default values; empty when it has none.
    const std::vector<TypedValue>& getDefault(std::int32_t column) const;
};

// The byte that ends the column entries of a table or row record.
constexpr int DbColumnsEnd = 255;

// The entry of a column slot; an empty entry beyond the slots.
template <class T>
const T& dbColumnSlot(const std::vector<T>& slots, std::int32_t column) {
    static const T s_empty;
    if (column < 0 || static_cast<std::size_t>(column) >= slots.size()) return s_empty;
    return slots[static_cast<std::size_t>(column)];
}

// Never empty: a table without a file has no columns.
std::shared_ptr<const DbTableType> getDbTableType(std::int32_t id);
void setDbTableTypeArchive(Archive* config);
DefinitionStore<DbTableType>& dbTableTypeStore();

}  // namespace mrth::tarnwick
