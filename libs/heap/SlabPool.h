#pragma once
// One pool of a thread heap: blocks of one size carved from slabs. The
// owning thread takes and returns blocks through a free list threaded
// through the free blocks themselves, with no lock and no atomic operation.
// A pool that runs dry takes a new slab, twice as large as the last one, so
// it never refuses a request and never goes to the heap per block.
//
// Blocks freed by another thread come back through the pool's lock-free
// return list; the owner takes them in one batch when its free list is
// empty, before it takes another slab, and when it ends.

#include <atomic>
#include <cstdint>

#include "heap/BlockReturnList.h"
#include "heap/Poison.h"

namespace mrth {

struct SlabInfo;

class SlabPool {
public:
    // Blocks are at least 16 bytes apart: a free block holds the list link
    // and a mark that catches a second free. The first slab holds
    // blockCount blocks (none are taken for 0).
    SlabPool(std::uint64_t owner, std::uint64_t blockSize, std::uint64_t blockCount,
             std::uint64_t alignment);
    // Only for a pool whose blocks are all back: gives its slabs back.
    ~SlabPool();
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // Owner thread only. Never null.
    [[nodiscard]] void* Allocate() {
        void* const block = m_free;
        if (block == nullptr) return Refill();
        MRTH_UNPOISON(block, MinStride);
        auto* const words = static_cast<std::uintptr_t*>(block);
        m_free = reinterpret_cast<void*>(words[0]);
        // A mark left behind would take the live block for a free one.
        words[1] = 0;
        HandOut(block);
        return block;
    }

    // Owner thread only; the block is one of this pool's. A block freed
    // twice is a fatal error.
    void FreeOwn(void* block) {
        if (MRTH_IS_POISONED(block)) FatalDoubleFree(block);
        MRTH_UNPOISON(block, MinStride);
        auto* const words = static_cast<std::uintptr_t*>(block);
        if (words[1] == FreeMark(block)) CheckDoubleFree(block);
        words[0] = reinterpret_cast<std::uintptr_t>(m_free);
        words[1] = FreeMark(block);
        MRTH_POISON(block, m_stride);
        m_free = block;
        --m_used;
    }

    // Any thread other than the owner. A block of a pool whose thread has
    // ended is a fatal error.
    void ReturnForeign(void* block);

    // Owner thread: takes back what other threads returned.
    void TakeReturns();

    // The owner is gone: what is returned from now on is a fatal error.
    void MarkOwnerEnded() { m_ownerEnded.store(true, std::memory_order_seq_cst); }

    // The owning heap's number, never reused.
    std::uint64_t Owner() const { return m_owner; }
    std::uint64_t BlockSize() const { return m_blockSize; }
    // Blocks the first slab was made for.
    std::uint64_t BlockCount() const { return m_blockCount; }
    std::uint64_t SlotAlignment() const { return m_alignment; }
    // Blocks out, those on their way back from other threads included.
    std::uint64_t UsedCount() const { return m_used; }
    std::uint64_t HighWaterMark() const { return m_highWaterMark; }
    std::uint64_t SlabCount() const { return m_slabCount; }
    // Whether the block lies in one of the pool's slabs.
    bool Owns(const void* block) const;

    // Blocks whose first bytes are too small for the free list's two words.
    static constexpr std::uint64_t MinStride = 16;

private:
    void* Refill();
    void HandOut(void* block) {
        // The sanitizer sees the block's own bytes, not the rest of its stride.
        MRTH_POISON(block, m_stride);
        MRTH_UNPOISON(block, m_blockSize);
        if (++m_used > m_highWaterMark) m_highWaterMark = m_used;
    }
    void AddSlab(std::uint64_t blocks);
    [[noreturn]] void FatalDoubleFree(const void* block) const;
    void CheckDoubleFree(void* block) const;
    std::uintptr_t FreeMark(const void* block) const {
        return reinterpret_cast<std::uintptr_t>(block) ^ m_markKey;
    }

    void* m_free = nullptr;
    std::uint64_t m_used = 0;
    std::uint64_t m_highWaterMark = 0;
    std::uint64_t m_blockSize;
    std::uint64_t m_stride;
    std::uint64_t m_blockCount;
    std::uint64_t m_alignment;
    std::uintptr_t m_markKey;
    std::uint64_t m_owner;
    SlabInfo* m_slabs = nullptr;
    std::uint64_t m_slabCount = 0;
    std::uint64_t m_lastSlabBytes = 0;
    // Blocks of the newest slab never handed out yet: [m_fresh, m_freshEnd).
    unsigned char* m_fresh = nullptr;
    unsigned char* m_freshEnd = nullptr;
    std::atomic<bool> m_ownerEnded{false};
    BlockReturnList m_returns;
};

}  // namespace mrth
