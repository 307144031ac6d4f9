#pragma once
// The decoded indexes of the database index archive (21): column indexes
// (file column + 1 of group table) keyed by ref >> 4, so every tuple field
// of a column shares one, and each table's own index (file 0 of group
// table; its field map 0 holds the int key 0 with every row). One per game
// client, used on the logic thread.
//
// A file not available yet (Pending, NotFound) gives an empty pointer and
// caches nothing: the group has been requested and a later call finds it. A
// refused file caches an empty index, so it is not decoded again; the first
// refusal is logged.
//
// Index objects come from a pool of 64 cells (object and reference counts
// together) taken and returned under the pool's mutex, so the last holder
// may release one on any thread; past 64 live indexes they come from the
// heap.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/config/DbIndex.h"
#include "tarnwick/morvith3/config/DefCache.h"

namespace mrth::tarnwick {

class Archive;

class DbTableIndexCache {
public:
    static constexpr std::uint32_t ColumnIndexCapacity = 64;
    static constexpr std::uint32_t ColumnIndexBuckets = 61;
    static constexpr std::uint32_t TableIndexCapacity = 32;
    static constexpr std::uint32_t TableIndexBuckets = 31;

    // archive may be null (the optional archive is missing): every lookup
    // is then empty.
    explicit DbTableIndexCache(Archive* archive);
    DbTableIndexCache(const DbTableIndexCache&) = delete;
    DbTableIndexCache& operator=(const DbTableIndexCache&) = delete;

    std::shared_ptr<const DbIndex> getColumnIndex(std::int32_t ref);
    std::shared_ptr<const DbIndex> getTableIndex(std::int32_t tableId);

    DefCache<const DbIndex>& columnIndexes() { return m_columnIndexes; }
    DefCache<const DbIndex>& tableIndexes() { return m_tableIndexes; }
    std::uint64_t refusedFiles() const { return m_refusedFiles; }

private:
    std::shared_ptr<const DbIndex> load(DefCache<const DbIndex>& cache, std::int32_t key,
                                        std::int32_t group, std::int32_t file);

    Archive* m_archive;
    DefCache<const DbIndex> m_columnIndexes{ColumnIndexCapacity, ColumnIndexBuckets};
    DefCache<const DbIndex> m_tableIndexes{TableIndexCapacity, TableIndexBuckets};
    std::uint64_t m_refusedFiles = 0;
};

// An empty index in a cell of the pool (or from the heap when all 64 are
// in use).
std::shared_ptr<DbIndex> makePooledDbIndex();

}  // namespace mrth::tarnwick
