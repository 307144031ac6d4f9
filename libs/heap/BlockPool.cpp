#include "heap/BlockPool.h"

#include <algorithm>
#include <mutex>

#include "core/Report.h"
#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"
#include "heap/SlabMap.h"

namespace mrth {
namespace {

constexpr std::uint64_t MaxSlabBytes = std::uint64_t{4} << 20;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

constinit std::atomic<std::uint64_t> BlockPool::s_orphans{0};

BlockPool::BlockPool(std::uint64_t owner, std::uint64_t blockSize, std::uint64_t blockCount,
                     std::uint64_t alignment)
    : m_blockSize(blockSize),
      m_stride(RoundUp(std::max(blockSize, MinStride), std::max(alignment, MinStride))),
      m_blockCount(blockCount),
      m_alignment(alignment),
      // Differs per pool and per run, so live data rarely looks like a mark.
      m_markKey((reinterpret_cast<std::uintptr_t>(this) * 0x9E3779B97F4A7C15ull) ^
                0x5A5AC3C3A5A53C3Cull),
      m_owner(owner) {}

BlockPool::~BlockPool() {
    for (SlabInfo* slab = m_slabs; slab != nullptr;) {
        SlabInfo* const next = slab->next;
        SlabMap::Erase(*slab);
        // The heap may hand these bytes to someone else next.
        MRTH_UNPOISON(slab->start, slab->bytes);
        AllocatorStack::Free(slab->start);
        delete slab;
        slab = next;
    }
}

void BlockPool::AddSlab(std::uint64_t blocks) {
    const std::uint64_t bytes =
        RoundUp(std::max(blocks, std::uint64_t{1}) * m_stride, SlabMap::GranuleBytes);
    auto* const slab = new SlabInfo;
    slab->pool = this;
    slab->start = static_cast<unsigned char*>(AllocateAligned(bytes, SlabMap::GranuleBytes));
    slab->bytes = bytes;
    slab->blocks = bytes / m_stride;
    slab->next = m_slabs;
    MRTH_POISON(slab->start, bytes);
    SlabMap::Insert(*slab);
    m_slabs = slab;
    ++m_slabCount;
    m_lastSlabBytes = bytes;
    m_fresh = slab->start;
    m_freshEnd = slab->start + slab->blocks * m_stride;
}

void* BlockPool::Refill() {
    TakeReturns();
    if (m_free != nullptr) return Allocate();
    if (m_fresh == m_freshEnd) {
        if (m_slabCount == 0) {
            // The first slab comes with the first request: most pools of a
            // loading run serve few blocks or none (tools/heapprofile).
            AddSlab(m_blockCount);
        } else {
            const std::uint64_t bytes =
                std::clamp(m_lastSlabBytes * 2, SlabMap::GranuleBytes, MaxSlabBytes);
            AddSlab(std::max(bytes / m_stride, std::uint64_t{1}));
        }
    }
    void* const block = m_fresh;
    m_fresh += m_stride;
    HandOut(block);
    return block;
}

bool BlockPool::ReturnForeign(void* block) {
    if (!m_returns.IsClosed()) {
        MRTH_UNPOISON(block, MinStride);
        if (m_returns.Push(block, m_stride)) return false;
        // The owner closed the list meanwhile: the pool is an orphan now.
    }
    return FreeIntoOrphan(block);
}

bool BlockPool::FreeIntoOrphan(void* block) {
    // After the owner's close (the list says so), so this waits for the
    // owner to finish taking the list's blocks back.
    const std::lock_guard lock(m_orphanMutex);
    Free(block);
    if (m_used != 0) return false;
    s_orphans.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void BlockPool::TakeReturns() {
    if (!m_returns.MayHoldBlocks()) return;
    m_returns.Drain([this](void* block) { Free(block); });
}

bool BlockPool::EndOwner() {
    // Taken before the close: a thread that finds the list closed frees
    // into the orphan only once the owner is done with it.
    const std::lock_guard lock(m_orphanMutex);
    m_returns.Close([this](void* block) { Free(block); });
    if (m_used == 0) return false;
    s_orphans.fetch_add(1, std::memory_order_relaxed);
    return true;
}

std::uint64_t BlockPool::OrphanCount() {
    return s_orphans.load(std::memory_order_relaxed);
}

bool BlockPool::Owns(const void* block) const {
    const auto* const address = static_cast<const unsigned char*>(block);
    for (const SlabInfo* slab = m_slabs; slab != nullptr; slab = slab->next) {
        if (address >= slab->start && address < slab->start + slab->bytes) return true;
    }
    return false;
}

void BlockPool::FatalDoubleFree(const void* block) const {
    FatalError("libs/heap/BlockPool", __LINE__, "Block %p of the %llu-byte pool freed twice", block,
               static_cast<unsigned long long>(m_blockSize));
}

void BlockPool::CheckDoubleFree(void* block) const {
    // The mark says free; the free list says for sure (a live block may
    // hold the same bytes by chance).
    for (void* entry = m_free; entry != nullptr;) {
        if (entry == block) FatalDoubleFree(block);
        MRTH_UNPOISON(entry, MinStride);
        void* const next = *static_cast<void**>(entry);
        MRTH_POISON(entry, MinStride);
        entry = next;
    }
}

}  // namespace mrth
