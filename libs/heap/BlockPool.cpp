#include "heap/BlockPool.h"

#include <algorithm>
#include <bit>
#include <new>

#include "core/Report.h"
#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"
#include "heap/OptionalLock.h"
#include "heap/Poison.h"

namespace mrth {
namespace {

constexpr std::uint64_t BitsPerWord = 32;
constexpr std::uint32_t FullWord = 0xFFFFFFFFu;

// The inverse of an odd number modulo 2^64 (Newton's iteration; each step
// doubles the correct low bits, starting from 3 with x = d).
std::uint64_t InverseOfOdd(std::uint64_t odd) {
    std::uint64_t inverse = odd;
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

}  // namespace

std::uint64_t BlockPool::IndexOfOffset(std::uint64_t offset) const {
    // At a block start the product is the exact quotient. Any other offset
    // whose low bits are clear gives a product of at least 2^64 / the odd
    // factor, far above the block count; those divide the slow way.
    if ((offset & ((std::uint64_t{1} << m_indexShift) - 1)) == 0) {
        const std::uint64_t index = (offset >> m_indexShift) * m_indexInverse;
        if (index < m_blockCount) return index;
    }
    return offset / m_blockSize;
}

void BlockPool::Init(std::uint64_t blockSize, std::uint64_t blockCount, std::uint64_t alignment,
                     std::uint32_t flags) {
    const std::uint64_t storageAlignment = std::max(alignment, MinStorageAlignment);
    Destroy();
    m_blockCount = blockCount;
    m_blockSize = blockSize;
    m_alignment = storageAlignment;
    m_flags = flags | FlagInitialised;

    // The first multiple of the alignment strictly above the raw address,
    // which is why the alignment is added to the size.
    m_rawStorage = AllocateAligned(blockCount * blockSize + storageAlignment, 16);
    const auto raw = reinterpret_cast<std::uintptr_t>(m_rawStorage);
    m_storage = reinterpret_cast<unsigned char*>(storageAlignment * (raw / storageAlignment + 1));
    MRTH_POISON(m_storage, blockCount * blockSize);

    m_bitmapWords = (blockCount + BitsPerWord - 1) / BitsPerWord;
    m_bitmap =
        static_cast<std::uint32_t*>(AllocateAligned(m_bitmapWords * sizeof(std::uint32_t), 16));
    std::fill_n(m_bitmap, m_bitmapWords, 0u);

    // Reserved up front so that returning a storage block never allocates.
    m_reuse.reserve(blockCount);
    if ((flags & FlagShared) != 0) m_mutex = new std::mutex;

    m_rangeStart = reinterpret_cast<std::uintptr_t>(m_storage);
    m_rangeEnd = m_rangeStart + blockCount * blockSize;
    m_slotBlockSize = blockSize;
    m_slotAlignment = alignment;
    m_slotFlags = flags;
    m_indexShift = blockSize == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(blockSize));
    m_indexInverse = blockSize == 0 ? 1 : InverseOfOdd(blockSize >> m_indexShift);
}

BlockHandle BlockPool::Allocate() {
    OptionalLock lock(m_mutex);
    return AllocateLocked();
}

BlockHandle BlockPool::Take(std::uint64_t index) {
    m_bitmap[index / BitsPerWord] |= 1u << (index % BitsPerWord);
    ++m_usedCount;
    m_highWaterMark = std::max(m_highWaterMark, m_usedCount);
    unsigned char* block = m_storage + index * m_blockSize;
    MRTH_UNPOISON(block, m_blockSize);
    return {BlockKind::Storage, block, index};
}

BlockHandle BlockPool::AllocateLocked() {
    if (!m_reuse.empty()) {
        const std::uint64_t index = m_reuse.front();
        m_reuse.front() = m_reuse.back();
        m_reuse.pop_back();
        return Take(index);
    }
    if (m_usedCount < m_blockCount) {
        const std::uint64_t fullWords = m_blockCount / BitsPerWord;
        const std::uint64_t partialBits = m_blockCount % BitsPerWord;
        // used < count guarantees a clear bit, so the second pass from word 0
        // always finds one.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint64_t word = m_bitmapCursor; word < fullWords; ++word) {
                if (m_bitmap[word] != FullWord) {
                    const auto bit = static_cast<std::uint64_t>(std::countr_one(m_bitmap[word]));
                    return Take(word * BitsPerWord + bit);
                }
                m_bitmapCursor = word + 1;
            }
            if (partialBits != 0) {
                const auto bit = static_cast<std::uint64_t>(std::countr_one(m_bitmap[fullWords]));
                if (bit < partialBits) return Take(fullWords * BitsPerWord + bit);
            }
            m_bitmapCursor = 0;
        }
    }
    ++m_overflowCount;
    const std::uint64_t held = m_overflow.size();
    void* block = AllocateAligned(m_blockSize, m_alignment);
    m_overflow.insert(block);
    m_highWaterMark = std::max(m_highWaterMark, m_usedCount + m_overflow.size());
    return {BlockKind::Overflow, block, m_blockCount + held};
}

BlockHandle BlockPool::Classify(const void* block) const {
    if (InStorage(block)) {
        const auto offset = reinterpret_cast<std::uintptr_t>(block) - m_rangeStart;
        return {BlockKind::Storage, const_cast<void*>(block), IndexOfOffset(offset)};
    }
    if (HoldsOverflow(block)) return {BlockKind::Overflow, const_cast<void*>(block), m_blockCount};
    return {BlockKind::Unknown, const_cast<void*>(block), m_blockCount};
}

bool BlockPool::HoldsOverflow(const void* block) const {
    OptionalLock lock(m_mutex);
    return m_overflow.find(const_cast<void*>(block)) != m_overflow.end();
}

std::uint64_t BlockPool::OverflowHeld() const {
    OptionalLock lock(m_mutex);
    return m_overflow.size();
}

bool BlockPool::Free(void* block) {
    OptionalLock lock(m_mutex);
    return FreeLocked(block);
}

bool BlockPool::FreeLocked(void* block) {
    if (InStorage(block)) {
        const auto offset = reinterpret_cast<std::uintptr_t>(block) - m_rangeStart;
        const std::uint64_t index = IndexOfOffset(offset);
        std::uint32_t& word = m_bitmap[index / BitsPerWord];
        const std::uint32_t bit = 1u << (index % BitsPerWord);
        if ((word & bit) == 0) {
            FatalError("libs/heap/BlockPool", __LINE__,
                       "Block %p of the %llu-byte pool freed twice", block,
                       static_cast<unsigned long long>(m_blockSize));
        }
        m_reuse.push_back(index);
        word &= ~bit;
        --m_usedCount;
        MRTH_POISON(m_storage + index * m_blockSize, m_blockSize);
        return true;
    }
    const auto found = m_overflow.find(block);
    if (found == m_overflow.end()) return false;
    m_overflow.erase(found);
    AllocatorStack::Free(block);
    return true;
}

void BlockPool::ReleaseBookkeeping() {
    delete m_mutex;
    m_mutex = nullptr;
    std::unordered_set<void*>().swap(m_overflow);
    std::vector<std::uint64_t>().swap(m_reuse);
    AllocatorStack::Free(m_bitmap);
    m_bitmap = nullptr;
    m_bitmapWords = 0;
    m_storage = nullptr;
    m_rawStorage = nullptr;
    m_usedCount = 0;
    m_blockCount = 0;
    m_blockSize = 0;
    m_highWaterMark = 0;
    m_overflowCount = 0;
    m_bitmapCursor = 0;
    m_flags = 0;
    m_alignment = 0;
    m_rangeStart = 0;
    m_rangeEnd = 0;
    m_slotBlockSize = 0;
    m_slotAlignment = 0;
    m_slotFlags = 0;
}

void BlockPool::Destroy() {
    if (m_rawStorage == nullptr) return;
    for (void* block : m_overflow) AllocatorStack::Free(block);
    // The heap may hand these bytes to someone else next.
    MRTH_UNPOISON(m_storage, m_blockCount * m_blockSize);
    AllocatorStack::Free(m_rawStorage);
    ReleaseBookkeeping();
}

void* BlockPool::Abandon() {
    void* raw = m_rawStorage;
    ReleaseBookkeeping();
    return raw;
}

}  // namespace mrth
