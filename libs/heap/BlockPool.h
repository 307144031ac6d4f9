#pragma once
// A pool of equal blocks carved from one preallocated storage area, tracked
// by an occupancy bitmap and a list of freed blocks. When the storage is
// exhausted the pool takes further blocks from the heap and remembers them,
// so it never refuses a request.

#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace mrth {

enum class BlockKind : std::uint32_t {
    Unknown = 0,   // not a block of this pool
    Storage = 1,   // a block of the storage area
    Overflow = 2,  // a heap block handed out after the storage ran out
};

struct BlockHandle {
    BlockKind kind = BlockKind::Unknown;
    void* block = nullptr;
    // Storage: the block's number. Overflow: block count plus the overflow
    // blocks held when it was taken. Unknown: the block count.
    std::uint64_t index = 0;
};

class BlockPool {
public:
    static constexpr std::uint32_t FlagInitialised = 1;
    // Every operation takes the pool's own mutex.
    static constexpr std::uint32_t FlagShared = 4;
    static constexpr std::uint64_t MinStorageAlignment = 16;

    BlockPool() = default;
    ~BlockPool() { Destroy(); }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Sets the pool up (again); blocks of an earlier set-up become invalid.
    // Allocation failures are fatal.
    void Init(std::uint64_t blockSize, std::uint64_t blockCount, std::uint64_t alignment,
              std::uint32_t flags);

    [[nodiscard]] BlockHandle Allocate();

    // Returns a storage block to the pool or an overflow block to the heap.
    // False, with nothing changed, for a block the pool does not know. A
    // storage block freed twice is a fatal error.
    bool Free(void* block);

    // Releases overflow blocks still out, the storage and the bookkeeping.
    // Storage blocks still out become invalid.
    void Destroy();

    // For the pool of a thread that ended while some of its blocks are still
    // held elsewhere: releases the bookkeeping only. The storage and the
    // overflow blocks still out stay allocated (so their addresses are never
    // reused); the returned raw storage is the caller's to keep.
    [[nodiscard]] void* Abandon();

    [[nodiscard]] BlockHandle Classify(const void* block) const;
    bool InStorage(const void* block) const {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        return address >= m_rangeStart && address < m_rangeEnd;
    }
    bool HoldsOverflow(const void* block) const;

    // A slot with a block size of 0 is unused.
    bool IsSetUp() const { return m_slotBlockSize != 0; }
    std::uint64_t BlockSize() const { return m_blockSize; }
    std::uint64_t BlockCount() const { return m_blockCount; }
    std::uint64_t UsedCount() const { return m_usedCount; }
    std::uint64_t HighWaterMark() const { return m_highWaterMark; }
    // Overflow blocks handed out since set-up (never decremented).
    std::uint64_t OverflowCount() const { return m_overflowCount; }
    // Overflow blocks currently out.
    std::uint64_t OverflowHeld() const;
    // The alignment as the creator asked for it.
    std::uint64_t SlotAlignment() const { return m_slotAlignment; }
    std::uint32_t SlotFlags() const { return m_slotFlags; }
    std::uintptr_t RangeStart() const { return m_rangeStart; }
    std::uintptr_t RangeEnd() const { return m_rangeEnd; }
    void* RawStorage() const { return m_rawStorage; }

    // Overflow blocks currently out, for a caller that must track them.
    template <class Visit>
    void ForEachOverflow(Visit&& visit) const {
        for (void* block : m_overflow) visit(block);
    }

private:
    BlockHandle AllocateLocked();
    bool FreeLocked(void* block);
    BlockHandle Take(std::uint64_t index);
    void ReleaseBookkeeping();
    // The block number of an offset into the storage, without a division
    // for offsets at a block start.
    std::uint64_t IndexOfOffset(std::uint64_t offset) const;

    std::uint64_t m_usedCount = 0;
    std::uint64_t m_blockCount = 0;
    std::uint64_t m_blockSize = 0;
    std::uint64_t m_highWaterMark = 0;
    std::uint64_t m_overflowCount = 0;
    std::uint64_t m_bitmapCursor = 0;
    unsigned char* m_storage = nullptr;
    std::uint64_t m_bitmapWords = 0;
    std::uint32_t* m_bitmap = nullptr;
    void* m_rawStorage = nullptr;
    std::vector<std::uint64_t> m_reuse;  // indexes of freed storage blocks
    std::unordered_set<void*> m_overflow;
    std::mutex* m_mutex = nullptr;
    std::uint32_t m_flags = 0;
    std::uint64_t m_alignment = 0;
    std::uintptr_t m_rangeStart = 0;
    std::uintptr_t m_rangeEnd = 0;
    std::uint64_t m_slotBlockSize = 0;
    std::uint64_t m_slotAlignment = 0;
    std::uint32_t m_slotFlags = 0;
    // Block size = odd factor << shift; inverse: the odd factor's inverse mod 2^64.
    std::uint32_t m_indexShift = 0;
    std::uint64_t m_indexInverse = 1;
};

}  // namespace mrth
