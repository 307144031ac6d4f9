#pragma once
// One pool of a thread heap: blocks of one size carved from slabs. The
// owning thread takes and returns blocks through a free list threaded
// through the free blocks themselves, with no lock and no atomic operation.
// A pool that runs dry takes a new slab, twice as large as the last one, so
// it never refuses a request and never goes to the heap per block. A
// free list in place of an occupancy bitmap and a reuse list over one
// storage area: taking or returning a block is a load and a store, about
// a fifth of the bitmap's scan and bookkeeping.
//
// Blocks freed by another thread come back through the pool's lock-free
// return list; the owner takes them in one batch when its free list is
// empty, before it takes another slab, and when it ends.
//
// A pool whose thread ends with blocks still out lives on as an orphan:
// blocks outlive the thread that made them (a group read on a worker, kept
// by the logic thread). Any thread frees into an orphan under its lock, and
// the orphan goes, slabs and all, with its last block.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "heap/BlockReturnList.h"
#include "heap/Poison.h"

namespace mrth {

struct SlabInfo;

class BlockPool {
public:
    // Blocks are at least 16 bytes apart: a free block holds the list link
    // and a mark that catches a second free. The first slab, taken at the
    // first request, holds blockCount blocks (a 64 KiB granule at least).
    BlockPool(std::uint64_t owner, std::uint64_t blockSize, std::uint64_t blockCount,
              std::uint64_t alignment);
    // Only for a pool whose blocks are all back: gives its slabs back.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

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
    void Free(void* block) {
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

    // Any thread but the owner while it runs (once it has ended, its own
    // thread too): the block goes on the return list, or into the orphan.
    // True when it was the orphan's last block: the caller deletes the pool.
    [[nodiscard]] bool ReturnForeign(void* block);

    // Owner thread: takes back what other threads returned.
    void TakeReturns();

    // Owner thread, as it ends: closes the return list and takes back what
    // it held. True when blocks are still out, and the pool lives on as an
    // orphan; false when the caller deletes it.
    [[nodiscard]] bool EndOwner();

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
    // Orphans not yet deleted, process-wide.
    static std::uint64_t OrphanCount();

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
    // An orphan's free; true for its last block.
    bool FreeIntoOrphan(void* block);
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
    BlockReturnList m_returns;
    // Held while the owner ends and for every free into the orphan; never
    // on the owner's own paths before that.
    std::mutex m_orphanMutex;

    // Changed under the orphan's lock.
    static std::atomic<std::uint64_t> s_orphans;
};

}  // namespace mrth
