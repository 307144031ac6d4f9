#pragma once
// The process-wide record of which thread owns which pool block: the address
// range of every thread pool's storage and every overflow block a thread pool
// has handed out. A thread that frees a block it does not own finds the owner
// here and hands the block back through the owner's return list.
//
// The pools of a thread that ended while blocks were still out stay here as
// orphans: a block freed later goes back to its orphan pool (under the
// registry's locks), and the orphan is destroyed with its storage once its
// last block has come back. Pooled buffers outlive the threads that made
// them (a group read on a worker and kept by the logic thread).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace mrth {

class BlockPool;
class BlockReturnList;

class PoolRegistry {
public:
    // Lives to the end of the process: threads end (and free) during exit.
    static PoolRegistry& Instance();

    void AddRange(const void* start, const void* end, BlockReturnList* owner,
                  std::uint64_t blockSize);
    void AddOverflow(const void* block, BlockReturnList* owner, std::uint64_t blockSize);
    void RemoveOverflow(const void* block);

    // When another thread's pool owns the block: pushes it on the owner's
    // return list, or frees it into the orphan pool of an ended thread, and
    // returns true. False for a block no thread pool owns.
    bool ReturnToOwner(void* block);

    // The block size of the pool owning the block (live or dead), else 0.
    std::uint64_t BlockSizeOf(const void* block);

    // Holds both locks while a thread retires its heap, so no block can be
    // handed back to it half-way. Inside, use the Locked operations only.
    template <class Retire>
    void RetireUnderLock(Retire&& retire) {
        std::unique_lock ranges(m_rangeMutex);
        std::lock_guard overflow(m_overflowMutex);
        retire(*this);
    }
    void RemoveRangeLocked(const void* start);
    // The registry takes the orphan (made with new) over; its range and its
    // overflow blocks still out are marked with it.
    void AdoptOrphanLocked(BlockPool* orphan);
    void RemoveOverflowLocked(const void* block);

    // Orphan pools still waiting for blocks (for tests and diagnostics).
    std::size_t OrphanCount();

private:
    PoolRegistry() = default;

    struct Range {
        std::uintptr_t start;
        std::uintptr_t end;
        BlockReturnList* owner;  // null once the owning thread has ended
        std::uint64_t blockSize;
        BlockPool* orphan;  // the ended thread's pool, owned here
    };
    struct Overflow {
        BlockReturnList* owner;  // null once the owning thread has ended
        std::uint64_t blockSize;
        BlockPool* orphan;
    };

    // The range holding address, or null; under m_rangeMutex.
    const Range* FindRange(std::uintptr_t address) const;
    Range* FindRangeStarting(std::uintptr_t start);
    // Frees a block of an ended thread into its orphan pool; destroys the
    // orphan when that was its last block out.
    void FreeOrphanBlock(void* block);

    std::shared_mutex m_rangeMutex;
    std::vector<Range> m_ranges;  // sorted by start; ranges never overlap
    std::mutex m_overflowMutex;
    std::unordered_map<const void*, Overflow> m_overflow;
    // Read without the lock so that frees of plain heap blocks skip it while
    // no thread pool has overflowed.
    std::atomic<std::size_t> m_overflowEntries{0};
    std::size_t m_orphans = 0;  // under both locks
};

}  // namespace mrth
