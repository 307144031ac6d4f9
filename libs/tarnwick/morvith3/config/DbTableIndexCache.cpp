/*
 * Loads index files of the archive on demand and keeps the decoded indexes in two caches, one for
 * columns and one for whole tables.
 */
#include "tarnwick/morvith3/config/DbTableIndexCache.h"

#include "core/LogManager.h"
#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

DbTableIndexCache::DbTableIndexCache(Archive* archive) : m_archive(archive) {}

std::shared_ptr<const DbIndex> DbTableIndexCache::getColumnIndex(std::int32_t ref) {
    // The key leaves out the tuple field, so references to one column share an index: ref 8241
    // gives key 515, group 2 and file 4, as file 0 is the whole table's.
    return load(m_columnIndexes, ref >> 4, dbRefTable(ref), dbRefColumn(ref) + 1);
}

std::shared_ptr<const DbIndex> DbTableIndexCache::getTableIndex(std::int32_t tableId) {
    return load(m_tableIndexes, tableId, tableId, 0);
}

std::shared_ptr<const DbIndex> DbTableIndexCache::load(DefCache<const DbIndex>& cache,
                                                       std::int32_t key, std::int32_t group,
                                                       std::int32_t file) {
    if (m_archive == nullptr) return nullptr;
    if (std::shared_ptr<const DbIndex> found = cache.find(definitionKey(key))) return found;
    std::shared_ptr<Buffer> data;
    // A file that is not ready is not cached, so a later call asks again.
    if (m_archive->getFile(data, group, file, nullptr, false) != CacheResult::Ready || !data) {
        return nullptr;
    }
    std::shared_ptr<DbIndex> index = makePooledDbIndex();
    // A refused index is empty but still goes into the cache, so lookups do not decode the bad
    // file again while it stays there.
    if (!index->decode(*data)) {
        ++m_refusedFiles;
        if (m_refusedFiles == 1) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "database index file %d of group %d refused; cached empty",
                                       file, group);
        }
    }
    return cache.insert(std::move(index), definitionKey(key));
}

std::shared_ptr<DbIndex> makePooledDbIndex() {
    return MakePooledShared<TableIndexPool, DbIndex>();
}

}  // namespace mrth::tarnwick
