#pragma once
// The cache worker's memory cache of recently delivered groups: a hash map
// from (archive, group) to a CachedGroup, ordered by recency and bounded by
// a byte budget (each group costs its buffer's size). The table and its
// first 4096 nodes are made with the cache, so a normal working set is
// looked up and inserted without heap calls.
//
// No lock: the worker's operations and its reply handling use it from one
// thread.

#include <cstdint>
#include <memory>

#include "core/CostCache.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/CachedGroup.h"

namespace mrth::tarnwick {

class ArchiveIndex;
class Buffer;

class GroupMemoryCache {
public:
    static constexpr std::int32_t DefaultBudgetBytes = 64 << 20;
    static constexpr std::uint32_t InlineNodes = 4096;
    // The largest prime of the hash map's prime table not above 4097.
    static constexpr std::uint32_t InitialBuckets = 4027;

    // budgetBytes 0 turns the budget off.
    explicit GroupMemoryCache(std::int32_t budgetBytes = DefaultBudgetBytes);

    [[nodiscard]] static std::uint64_t keyOf(std::int32_t archive, std::int32_t group) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(archive)) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(group)) << 8;
    }

    // Wraps the data in a CachedGroup and puts it with the buffer's size as cost.
    void insert(std::int32_t archive, std::int32_t group, std::int32_t version, std::int32_t crc,
                std::shared_ptr<Buffer> data);
    // The entry, made the most recent, when its version and CRC still match
    // the index; a stale entry is removed.
    [[nodiscard]] std::shared_ptr<CachedGroup> find(std::int32_t archive, std::int32_t group,
                                                    const ArchiveIndex& index);
    // A file of a cached group: Ready with out at position 0, or Pending.
    // A single-file group hands out its buffer (and with take leaves the
    // cache); a file of a larger group is copied out of the chunk layout.
    [[nodiscard]] const CacheResult& getFile(std::shared_ptr<Buffer>& out, std::int32_t archive,
                                             std::int32_t group, std::int32_t file,
                                             const ArchiveIndex& index, bool take);

    // Replaces any entry under key and evicts the least recent entries while
    // the budget is overdrawn. An entry costing more than the whole budget
    // is not kept (only the old entry under its key goes).
    void put(std::shared_ptr<CachedGroup> entry, std::int64_t cost, std::uint64_t key);
    void remove(std::uint64_t key);
    void clear();

    [[nodiscard]] std::int32_t remaining() const { return m_entries.Remaining(); }
    [[nodiscard]] std::uint64_t entryCount() const { return m_entries.EntryCount(); }
    [[nodiscard]] bool contains(std::uint64_t key) const { return m_entries.Contains(key); }

private:
    std::int32_t m_budgetBytes;
    CostCache<CachedGroup> m_entries;
};

}  // namespace mrth::tarnwick
