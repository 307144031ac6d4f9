#pragma once
// Encoders of the database records: tables (config group 39), rows (config
// group 38) and the index files of the database index archive (21), from
// field-level descriptions. Values are written as the client reads stored
// values: ints in 4 bytes, longs in 8, texts as CP1252 ended by a 0 byte,
// positions as a level byte and three 4-byte coordinates.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mrth::test {

struct DbPosition {
    std::uint8_t level = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    friend auto operator<=>(const DbPosition&, const DbPosition&) = default;
};

using DbCell = std::variant<std::int32_t, std::int64_t, std::string, DbPosition>;
using DbTuple = std::vector<DbCell>;

// Registered value type ids of an int, a long and a text column (the
// registry has no position type).
constexpr std::uint16_t DbIntType = 0;
constexpr std::uint16_t DbLongType = 35;
constexpr std::uint16_t DbTextType = 36;

struct DbColumn {
    std::vector<std::uint16_t> typeIds;  // each an unsigned smart
    std::vector<DbTuple> tuples;         // one cell per type in each
};

// Opcode 1 when slots is set: the slot count, then each column (a table
// column's tuples are its defaults, written when hasDefaults).
struct DbTableRecord {
    struct Column {
        DbColumn column;
        bool hasDefaults = false;
    };
    std::optional<std::uint8_t> slots;
    std::map<std::uint8_t, Column> columns;  // column numbers below 127
};

// Opcode 3 when slots is set; opcode 4 when tableId is.
struct DbRowRecord {
    std::optional<std::uint8_t> slots;
    std::map<std::uint8_t, DbColumn> columns;  // column numbers below 255
    std::optional<std::uint32_t> tableId;
};

struct DbIndexFile {
    struct FieldMap {
        std::uint8_t keyType = 0;  // 0 int, 1 long, 2 text, 3 position
        std::vector<std::pair<DbCell, std::vector<std::int32_t>>> entries;
    };
    std::vector<FieldMap> fields;
};

[[nodiscard]] std::vector<std::uint8_t> EncodeDbTable(const DbTableRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeDbRow(const DbRowRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeDbIndex(const DbIndexFile& file);

// The key type code of a cell.
std::uint8_t DbKeyTypeOf(const DbCell& cell);

// The index files of one table's rows, by file id of the table's group:
// file 0 the table's own index (int key 0 → every row), file c + 1 the index
// of column c, one field map per tuple field, keys in first-seen order.
[[nodiscard]] std::map<std::int32_t, DbIndexFile> BuildDbIndexes(
    const std::map<std::int32_t, DbRowRecord>& rows, std::uint32_t tableId);

}  // namespace mrth::test
