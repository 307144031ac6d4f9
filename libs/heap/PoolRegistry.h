#pragma once
// The process-wide record of which thread owns which pool block: the address
// range of every thread pool's storage and every overflow block a thread pool
// has handed out. A thread that frees a block it does not own finds the owner
// here and hands the block back through the owner's return list.
//
// Entries of a thread that ended while blocks were still out stay, marked
// dead, with their storage kept: freeing such a block is fatal, and the
// addresses are never reused for anything else.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace mrth {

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
    // return list and returns true. A block of an ended thread is fatal.
    // False for a block no thread pool owns.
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
    // Keeps rawStorage allocated for the rest of the process.
    void MarkRangeDeadLocked(const void* start, void* rawStorage);
    void RemoveOverflowLocked(const void* block);
    void MarkOverflowDeadLocked(const void* block);

private:
    PoolRegistry() = default;

    struct Range {
        std::uintptr_t start;
        std::uintptr_t end;
        BlockReturnList* owner;  // null once the owning thread has ended
        std::uint64_t blockSize;
        void* keptStorage;
    };
    struct Overflow {
        BlockReturnList* owner;  // null once the owning thread has ended
        std::uint64_t blockSize;
    };

    // The range holding address, or null; under m_rangeMutex.
    const Range* FindRange(std::uintptr_t address) const;
    Range* FindRangeStarting(std::uintptr_t start);
    [[noreturn]] static void EndedThreadBlock(const void* block, std::uint64_t blockSize);

    std::shared_mutex m_rangeMutex;
    std::vector<Range> m_ranges;  // sorted by start; ranges never overlap
    std::mutex m_overflowMutex;
    std::unordered_map<const void*, Overflow> m_overflow;
    // Read without the lock so that frees of plain heap blocks skip it while
    // no thread pool has overflowed.
    std::atomic<std::size_t> m_overflowEntries{0};
};

}  // namespace mrth
