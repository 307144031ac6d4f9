#pragma once
// A decoded database index: per tuple field, a map from column values to
// the ids of the rows that hold them, kept sorted by key.
//
// Index file (varints: 7 bits a byte, least significant first, at most 5
// bytes):
//   n (varint) field maps; per map: key type (1: 0 int, 1 long, 2 text,
//   3 position), m (varint) entries, each a key (that codec's readStored),
//   r (varint) and r row ids (varints).
// A key equivalent to an earlier one replaces its rows. Keys order within
// their own type (ints and longs by value, texts by their bytes, shorter
// first on a tie); positions are all equivalent, so a position map holds
// one entry.
//
// Column references pack table << 12 | column << 4 | tuple field (0 for the
// whole tuple, n for field map n - 1).

#include <cstdint>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/ValueCodec.h"

namespace mrth::tarnwick {

class Buffer;

constexpr std::int32_t dbRefTable(std::int32_t ref) {
    return ref >> 12;
}
constexpr std::int32_t dbRefColumn(std::int32_t ref) {
    return (ref >> 4) & 0xFF;
}
// The field map a reference reads: -1 (whole tuple) counts as map 0 in find.
constexpr std::int32_t dbRefFieldMap(std::int32_t ref) {
    return (ref & 0xF) - 1;
}

struct DbIndexEntry {
    TypedValue m_key;
    std::vector<std::int32_t> m_rows;  // in file order
};

struct DbFieldMap {
    ValueBaseType m_keyType = ValueBaseType::Int;
    std::vector<DbIndexEntry> m_entries;  // sorted by key
    // The keys again, packed for the search: ints and longs as 64-bit
    // values, texts as views of the entries' own texts.
    std::vector<std::int64_t> m_numberKeys;
    std::vector<std::string_view> m_textKeys;
};

// Not copyable: the packed text keys view the entries' texts.
class DbIndex {
public:
    DbIndex() = default;
    DbIndex(const DbIndex&) = delete;
    DbIndex& operator=(const DbIndex&) = delete;
    DbIndex(DbIndex&&) = default;
    DbIndex& operator=(DbIndex&&) = default;

    // Reads an index file into this (empty) index. False, with the index
    // left empty, when a key type is above 3 or unpublished, a count is more
    // than the bytes left, a varint is longer than 5 bytes or the file is
    // cut short.
    [[nodiscard]] bool decode(Buffer& buffer);

    // The rows of the key in field map field (negative counts as 0): only a
    // key of the map's own type matches. The shared empty array when there
    // is none, or the map does not exist.
    const std::vector<std::int32_t>& find(const TypedValue& key, std::int32_t field) const;

    const std::vector<DbFieldMap>& fields() const { return m_fields; }
    static const std::vector<std::int32_t>& noRows();

private:
    std::vector<DbFieldMap> m_fields;
};

}  // namespace mrth::tarnwick
