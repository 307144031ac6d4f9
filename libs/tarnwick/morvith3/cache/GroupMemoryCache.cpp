/*
 * Keeps downloaded groups in memory under a byte budget, keyed by archive and group. Each entry
 * carries the version and CRC it was stored with, and a lookup compares them with the caller's
 * index, so a group that has since changed is dropped and not served. Pending from getFile means
 * that the group has to be fetched again.
 */
#include "tarnwick/morvith3/cache/GroupMemoryCache.h"

#include <cstring>

#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/ChunkLayout.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

GroupMemoryCache::GroupMemoryCache(std::int32_t budgetBytes)
    : m_budgetBytes(budgetBytes),
      m_entries(budgetBytes, InlineNodes, InitialBuckets, CostCache<CachedGroup>::Growth::Rehash) {}

void GroupMemoryCache::insert(std::int32_t archive, std::int32_t group, std::int32_t version,
                              std::int32_t crc, std::shared_ptr<Buffer> data) {
    std::shared_ptr<CachedGroup> entry = CachedGroup::allocate();
    entry->m_version = version;
    entry->m_crc = crc;
    // Entries are charged for their data bytes alone; one without data costs 0, and getFile
    // answers Pending for it.
    const std::int64_t cost = data ? static_cast<std::int64_t>(data->readableEnd()) : 0;
    entry->m_data = std::move(data);
    put(std::move(entry), cost, keyOf(archive, group));
}

void GroupMemoryCache::put(std::shared_ptr<CachedGroup> entry, std::int64_t cost,
                           std::uint64_t key) {
    // A budget of 0 turns this test off. Removing the key also keeps an older entry from staying
    // in place of the refused one.
    if (m_budgetBytes != 0 && cost > m_budgetBytes) {
        // It could never fit: evicting everything else would still leave the
        // budget overdrawn.
        m_entries.Remove(key);
        return;
    }
    m_entries.Insert(key, std::move(entry), static_cast<std::int32_t>(cost < 0 ? 0 : cost));
}

void GroupMemoryCache::remove(std::uint64_t key) {
    m_entries.Remove(key);
}

void GroupMemoryCache::clear() {
    m_entries.ClearTable();
}

std::shared_ptr<CachedGroup> GroupMemoryCache::find(std::int32_t archive, std::int32_t group,
                                                    const ArchiveIndex& index) {
    const std::uint64_t key = keyOf(archive, group);
    std::shared_ptr<CachedGroup> entry = m_entries.Find(key);
    if (!entry) return nullptr;
    if (entry->m_version != index.groupVersion(group) || entry->m_crc != index.groupCrc(group)) {
        m_entries.Remove(key);
        return nullptr;
    }
    return entry;
}

const CacheResult& GroupMemoryCache::getFile(std::shared_ptr<Buffer>& out, std::int32_t archive,
                                             std::int32_t group, std::int32_t file,
                                             const ArchiveIndex& index, bool take) {
    const std::shared_ptr<CachedGroup> entry = find(archive, group, index);
    if (!entry || !entry->m_data) return CacheResult::Pending;
    Buffer& data = *entry->m_data;
    // The buffer is shared between calls, so an earlier reader may have moved its position.
    data.setPosition(0);
    // A group of one file has no chunk table, so the cached buffer itself is handed out, uncopied.
    // Unless take removes the entry, later callers get the same buffer and would see changes made
    // to it.
    if (index.listedFileCount(group) == 1) {
        out = entry->m_data;
        if (take) remove(keyOf(archive, group));
        return CacheResult::Ready;
    }
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    if (!chunkLayoutFileRange({data.data(), data.readableEnd()}, index.fileOrdinal(group, file),
                              begin, end)) {
        // Not a layout of this index's files: it must come again.
        remove(keyOf(archive, group));
        return CacheResult::Pending;
    }
    // With several files the caller gets its own copy, and the group stays cached for the others
    // whatever take says. A range of 40 to 100 gives 60 bytes; an empty range gives an empty
    // buffer.
    std::shared_ptr<Buffer> copy = allocatePooledBuffer(end - begin);
    if (end != begin) std::memcpy(copy->data(), data.data() + begin, end - begin);
    copy->setPosition(0);
    out = std::move(copy);
    return CacheResult::Ready;
}

}  // namespace mrth::tarnwick
