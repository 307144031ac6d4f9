/*
 * Decodes a database index and looks rows up by key. decode reads each field map with the codec of
 * its key type, then sorts it, merges equivalent keys and packs the keys into a flat array. find
 * binary-searches that array and uses the position it gets as an index into the entries, so both
 * must keep the same order and length. Position maps have no packed keys and are answered without
 * a search. Counts are tested against the bytes left before memory is sized by them.
 */
#include "tarnwick/morvith3/config/DbIndex.h"

#include <algorithm>
#include <iterator>

#include "tarnwick/morvith3/config/RecordFields.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// The smallest encodings: a field map is a key type and a count; an entry
// a one-byte key and a count.
constexpr std::uint64_t SmallestMapBytes = 2;
constexpr std::uint64_t SmallestIndexEntryBytes = 2;

// Strict order of two keys of one map's type.
struct KeyLess {
    ValueBaseType type;

    // Both keys must hold the map's type, as the pointers are dereferenced without a test.
    bool operator()(const TypedValue& a, const TypedValue& b) const {
        switch (type) {
            case ValueBaseType::Int:
                return *a.intValue() < *b.intValue();
            case ValueBaseType::Long:
                return *a.longValue() < *b.longValue();
            case ValueBaseType::String:
                return a.textValue()->view() < b.textValue()->view();
            case ValueBaseType::Position:
                break;
        }
        return false;
    }
};

bool readRows(Buffer& buffer, std::vector<std::int32_t>& rows) {
    std::uint32_t count = 0;
    // A row id takes at least one byte, so a larger count cannot be true and is refused before it
    // sizes the vector.
    if (!readVarint(buffer, count) || count > buffer.remaining()) return false;
    rows.resize(count);
    for (std::int32_t& row : rows) {
        std::uint32_t id = 0;
        if (!readVarint(buffer, id)) return false;
        row = static_cast<std::int32_t>(id);
    }
    return true;
}

// Sorted by key; of equivalent keys the first stays with the last's rows.
void sortAndMerge(DbFieldMap& map) {
    const KeyLess less{map.m_keyType};
    auto& entries = map.m_entries;
    // Stability keeps equivalent keys in file order, which lets the merge below take the last
    // one's rows.
    std::stable_sort(
        entries.begin(), entries.end(),
        [&](const DbIndexEntry& a, const DbIndexEntry& b) { return less(a.m_key, b.m_key); });
    std::size_t kept = 0;
    // Keys 5, 3, 5 with rows A, B, C sort to 3 B, 5 A, 5 C; the last two share a key, so 3 B and 5
    // C remain.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept != 0 && !less(entries[kept - 1].m_key, entries[i].m_key)) {
            entries[kept - 1].m_rows = std::move(entries[i].m_rows);
            continue;
        }
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    // Packing waits until the entries are final, so that packed position i belongs to entry i.
    for (const DbIndexEntry& entry : entries) {
        if (const std::int32_t* number = entry.m_key.intValue())
            map.m_numberKeys.push_back(*number);
        if (const std::int64_t* wide = entry.m_key.longValue()) map.m_numberKeys.push_back(*wide);
        if (const ValueText* text = entry.m_key.textValue()) map.m_textKeys.push_back(text->view());
    }
}

// The position of key in sorted keys, or -1.
template <class Key>
std::ptrdiff_t positionOf(const std::vector<Key>& keys, const Key& key) {
    const auto found = std::lower_bound(keys.begin(), keys.end(), key);
    // lower_bound stops at the first key not below the wanted one: among 3, 5, 9 a search for 4
    // stops at 5, and 4 < 5 means absent.
    if (found == keys.end() || key < *found) return -1;
    return found - keys.begin();
}

bool readFieldMap(Buffer& buffer, DbFieldMap& map) {
    const int type = buffer.readUnsignedByte();
    const ValueCodec* codec = codecOfBaseType(type);
    if (buffer.hasOverrun() || codec == nullptr) return false;
    map.m_keyType = static_cast<ValueBaseType>(type);
    std::uint32_t count = 0;
    if (!readVarint(buffer, count) || count > buffer.remaining() / SmallestIndexEntryBytes)
        return false;
    map.m_entries.resize(count);
    for (DbIndexEntry& entry : map.m_entries) {
        codec->readStored(entry.m_key, buffer);
        if (buffer.hasOverrun() || !readRows(buffer, entry.m_rows)) return false;
    }
    sortAndMerge(map);
    return true;
}

}  // namespace

bool DbIndex::decode(Buffer& buffer) {
    m_fields.clear();
    // An overrun left from earlier reads of the buffer would otherwise refuse a complete file.
    buffer.clearOverrun();
    std::uint32_t count = 0;
    bool complete = readVarint(buffer, count) && count <= buffer.remaining() / SmallestMapBytes;
    if (complete) m_fields.resize(count);
    for (std::size_t i = 0; complete && i < m_fields.size(); ++i)
        complete = readFieldMap(buffer, m_fields[i]);
    // Maps read before the failure are dropped too, so find never sees part of a file.
    if (!complete) m_fields.clear();
    return complete;
}

const std::vector<std::int32_t>& DbIndex::find(const TypedValue& key, std::int32_t field) const {
    const std::size_t at = field < 0 ? 0 : static_cast<std::size_t>(field);
    if (at >= m_fields.size()) return noRows();
    const DbFieldMap& map = m_fields[at];
    std::ptrdiff_t position = -1;
    switch (map.m_keyType) {
        case ValueBaseType::Int:
            if (const std::int32_t* number = key.intValue())
                position = positionOf<std::int64_t>(map.m_numberKeys, *number);
            break;
        case ValueBaseType::Long:
            if (const std::int64_t* wide = key.longValue())
                position = positionOf(map.m_numberKeys, *wide);
            break;
        case ValueBaseType::String:
            if (const ValueText* text = key.textValue())
                position = positionOf(map.m_textKeys, text->view());
            break;
        case ValueBaseType::Position:
            // Every position is equivalent to every other.
            if (key.positionValue() != nullptr && !map.m_entries.empty()) position = 0;
            break;
    }
    // Rows that are found stay owned by the index, so the reference is valid no longer than the
    // index's current contents.
    return position < 0 ? noRows() : map.m_entries[static_cast<std::size_t>(position)].m_rows;
}

const std::vector<std::int32_t>& DbIndex::noRows() {
    static const std::vector<std::int32_t> s_none;
    return s_none;
}

}  // namespace mrth::tarnwick
