/*
 * Encodes database tables, rows and index files, and derives the index files from a table's rows.
 * Tables and rows share the helpers for type lists and values and are written as opcode records,
 * while index files are plain streams of counts, keys and row ids. BuildDbIndexes gathers the rows
 * of one table into DbIndexFile values, which EncodeDbIndex then turns into bytes one file at a
 * time.
 */
#include "cachebuilder/DbRecords.h"

#include <algorithm>

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {
namespace {

// Stands where the next column number would be, so 255 cannot be used as a column number.
constexpr std::uint8_t ColumnsEnd = 255;
// Shares a byte with the table column number: column 2 with defaults is written as 0x82. Column
// 127 would give 255, the end mark.
constexpr std::uint8_t HasDefaults = 0x80;

// The cell's kind is not written, so a reader must know it from the column's type ids or the
// index's key type.
void writeCell(ConfigRecordWriter& out, const DbCell& cell) {
    if (const auto* number = std::get_if<std::int32_t>(&cell)) {
        out.i32(*number);
    } else if (const auto* wide = std::get_if<std::int64_t>(&cell)) {
        out.i64(*wide);
    } else if (const auto* text = std::get_if<std::string>(&cell)) {
        out.text(*text);
    } else {
        const auto& position = std::get<DbPosition>(cell);
        out.u8(position.level).i32(position.x).i32(position.y).i32(position.z);
    }
}

void writeTypes(ConfigRecordWriter& out, const DbColumn& column) {
    // Types 0 and 36 give 2, 0, 36; an id from 128 up takes two bytes.
    out.u8(static_cast<std::uint32_t>(column.typeIds.size()));
    for (const std::uint16_t id : column.typeIds) out.smart(id);
}

void writeValues(ConfigRecordWriter& out, const DbColumn& column) {
    // Only the number of tuples is stored, at most 32767, so each tuple must have one cell per
    // type id for a reader to find the boundaries.
    out.smart(static_cast<std::uint32_t>(column.tuples.size()));
    for (const DbTuple& tuple : column.tuples)
        for (const DbCell& cell : tuple) writeCell(out, cell);
}

// Cells of different kinds never share a key; positions all share one.
bool SameKey(const DbCell& a, const DbCell& b) {
    // Needed for the next line, which looks only at a: without it a position would match a cell of
    // another kind.
    if (a.index() != b.index()) return false;
    return std::holds_alternative<DbPosition>(a) || a == b;
}

}  // namespace

std::vector<std::uint8_t> EncodeDbTable(const DbTableRecord& record) {
    ConfigRecordWriter out;
    // Without slots the columns are not written at all, even if there are some.
    if (record.slots) {
        out.opcode(1).u8(*record.slots);
        for (const auto& [number, column] : record.columns) {
            out.u8(number | (column.hasDefaults ? HasDefaults : 0));
            writeTypes(out, column.column);
            if (column.hasDefaults) writeValues(out, column.column);
        }
        out.u8(ColumnsEnd);
    }
    return out.finish();
}

std::vector<std::uint8_t> EncodeDbRow(const DbRowRecord& record) {
    ConfigRecordWriter out;
    if (record.slots) {
        out.opcode(3).u8(*record.slots);
        for (const auto& [number, column] : record.columns) {
            out.u8(number);
            writeTypes(out, column);
            writeValues(out, column);
        }
        out.u8(ColumnsEnd);
    }
    // Written after the columns and independent of them; table 300 gives 4, 0xAC, 0x02.
    if (record.tableId) out.opcode(4).varint(*record.tableId);
    return out.finish();
}

std::vector<std::uint8_t> EncodeDbIndex(const DbIndexFile& file) {
    ConfigRecordWriter out;
    out.varint(static_cast<std::uint32_t>(file.fields.size()));
    for (const DbIndexFile::FieldMap& map : file.fields) {
        // One key type covers the whole map, so its keys must all be of that kind.
        out.u8(map.keyType).varint(static_cast<std::uint32_t>(map.entries.size()));
        for (const auto& [key, rows] : map.entries) {
            writeCell(out, key);
            out.varint(static_cast<std::uint32_t>(rows.size()));
            for (const std::int32_t row : rows) out.varint(static_cast<std::uint32_t>(row));
        }
    }
    return out.take();
}

std::uint8_t DbKeyTypeOf(const DbCell& cell) {
    // The code is the position in the DbCell variant, so reordering its alternatives would change
    // the encoded files.
    return static_cast<std::uint8_t>(cell.index());
}

std::map<std::int32_t, DbIndexFile> BuildDbIndexes(const std::map<std::int32_t, DbRowRecord>& rows,
                                                   std::uint32_t tableId) {
    std::map<std::int32_t, DbIndexFile> files;
    DbIndexFile::FieldMap all;
    // The single entry exists from the start, so the table's own index has key 0 even when no row
    // matches.
    all.entries.push_back({DbCell{0}, {}});
    for (const auto& [rowId, row] : rows) {
        // A row without a table id counts as belonging to table 0.
        if (row.tableId.value_or(0) != tableId) continue;
        all.entries.front().second.push_back(rowId);
        for (const auto& [number, column] : row.columns) {
            DbIndexFile& file = files[number + 1];
            // Fields are only ever added, so the file ends up with as many as the widest type list
            // among the rows.
            if (file.fields.size() < column.typeIds.size())
                file.fields.resize(column.typeIds.size());
            for (const DbTuple& tuple : column.tuples) {
                // Cells beyond the known fields are left out, and a short tuple fills just its
                // first fields.
                for (std::size_t k = 0; k < tuple.size() && k < file.fields.size(); ++k) {
                    DbIndexFile::FieldMap& map = file.fields[k];
                    map.keyType = DbKeyTypeOf(tuple[k]);
                    auto found = std::find_if(
                        map.entries.begin(), map.entries.end(),
                        [&](const auto& entry) { return SameKey(entry.first, tuple[k]); });
                    if (found == map.entries.end()) {
                        map.entries.push_back({tuple[k], {}});
                        // push_back may move the entries, so the iterator is taken anew.
                        found = map.entries.end() - 1;
                    }
                    // Rows come in ascending id and each is finished before the next, so comparing
                    // with the last id is enough to avoid duplicates: row 7 with the value 5 in
                    // two tuples is listed once under 5.
                    if (found->second.empty() || found->second.back() != rowId)
                        found->second.push_back(rowId);
                }
            }
        }
    }
    // Column files start at 1, so file 0 is free for the table's own index.
    files[0].fields.push_back(std::move(all));
    return files;
}

}  // namespace mrth::test
