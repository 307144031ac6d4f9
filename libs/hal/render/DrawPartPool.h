#pragma once
// Fixed-size records of one draw-part type in blocks that never move, so
// building thousands of draws a frame allocates nothing once the pool has
// grown. Each block keeps its free slots in an order array (the first
// count entries are in use) with each slot's position beside it, so
// acquire and release are constant time within a block. When every block
// is full a block as large as all the others together is added (512, 512,
// 1024, 2048, ...).
//
// A pool takes no lock: it belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace mrth::render {

template <typename T>
class DrawPartPool {
public:
    static constexpr std::size_t DefaultBlockCapacity = 512;
    static constexpr std::size_t DefaultAlignment = 16;

    explicit DrawPartPool(std::size_t firstBlockCapacity = DefaultBlockCapacity,
                          std::size_t alignment = DefaultAlignment)
        : m_firstCapacity(firstBlockCapacity != 0 ? firstBlockCapacity : 1),
          m_alignment(alignment < alignof(T) ? alignof(T) : alignment) {
        AddBlock(m_firstCapacity);
    }
    ~DrawPartPool() { Destroy(); }
    DrawPartPool(const DrawPartPool&) = delete;
    DrawPartPool& operator=(const DrawPartPool&) = delete;

    // A default-constructed (reset) record.
    T* Acquire() { return Emplace(); }
    T* AcquireCopy(const T& source) { return Emplace(source); }

    // Destroys the record and frees its slot; a record that is not one of
    // this pool's live records is ignored.
    void Release(T* record) {
        Block* const block = FindBlock(record);
        if (block == nullptr) return;
        const auto slot = static_cast<std::size_t>(record - block->records);
        const std::uint64_t position = block->positions[slot];
        if (position >= block->count || block->order[position] != slot) return;  // not live
        record->~T();
        const std::uint64_t last = block->order[block->count - 1];
        block->positions[last] = position;
        block->order[position] = last;
        block->order[block->count - 1] = slot;
        --block->count;
        const auto index = static_cast<std::size_t>(block - m_blocks.data());
        if (index < m_searchFrom) m_searchFrom = index;
    }

    // Whether the address lies in one of the pool's blocks.
    bool Contains(const T* record) const { return FindBlock(record) != nullptr; }

    // Destroys every record in use; the blocks stay.
    void Clear() {
        for (Block& block : m_blocks) {
            for (std::size_t i = 0; i < block.count; ++i) block.records[block.order[i]].~T();
            for (std::size_t i = 0; i < block.capacity; ++i) block.order[i] = i;
            block.count = 0;
        }
        m_searchFrom = 0;
    }

    // Clear, then free the blocks too.
    void Destroy() {
        Clear();
        for (Block& block : m_blocks) {
            ::operator delete(static_cast<void*>(block.records), std::align_val_t(m_alignment));
        }
        m_blocks.clear();
    }

    std::size_t BlockCount() const { return m_blocks.size(); }
    std::size_t BlockCapacity(std::size_t block) const { return m_blocks[block].capacity; }
    std::size_t LiveCount() const {
        std::size_t live = 0;
        for (const Block& block : m_blocks) live += block.count;
        return live;
    }

private:
    struct Block {
        T* records = nullptr;
        std::size_t capacity = 0;
        std::unique_ptr<std::uint64_t[]> positions;  // slot -> position in order
        std::unique_ptr<std::uint64_t[]> order;      // in use first, then free
        std::size_t count = 0;
    };

    template <typename... Args>
    T* Emplace(Args&&... args) {
        while (m_searchFrom < m_blocks.size() &&
               m_blocks[m_searchFrom].count == m_blocks[m_searchFrom].capacity) {
            ++m_searchFrom;
        }
        if (m_searchFrom == m_blocks.size()) {
            std::size_t total = 0;
            for (const Block& block : m_blocks) total += block.capacity;
            AddBlock(total != 0 ? total : m_firstCapacity);
        }
        Block& block = m_blocks[m_searchFrom];
        const std::uint64_t slot = block.order[block.count];
        block.positions[slot] = block.count;
        ++block.count;
        PrefetchAhead(block, slot);
        return ::new (static_cast<void*>(block.records + slot)) T(std::forward<Args>(args)...);
    }

    // A frame takes its slots in order (a cleared block's order is the
    // identity), and the replaying thread read them last: the lines of a
    // record a few slots on are asked for ahead, for writing, with the
    // order and position entries that will lead to it.
    static void PrefetchAhead(const Block& block, std::uint64_t slot) {
        constexpr std::uint64_t Records = 4;
        constexpr std::uint64_t Entries = 32;
        if (slot + Records < block.capacity) {
            const auto* const record = reinterpret_cast<const unsigned char*>(block.records + slot + Records);
            for (std::size_t line = 0; line < sizeof(T); line += 64) PrefetchForWrite(record + line);
        }
        if (block.count + Entries < block.capacity) {
            __builtin_prefetch(block.order.get() + block.count + Entries);
            PrefetchForWrite(block.positions.get() + slot + Entries);
        }
    }
    // PREFETCHW, which x86 cores without it take as a no-op hint (the
    // compiler's write prefetch is a read prefetch on the baseline target).
    static void PrefetchForWrite(const void* address) {
#if defined(__x86_64__)
        asm volatile("prefetchw %0" : : "m"(*static_cast<const unsigned char*>(address)));
#else
        __builtin_prefetch(address, 1);
#endif
    }

    void AddBlock(std::size_t capacity) {
        Block block;
        block.records =
            static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t(m_alignment)));
        block.capacity = capacity;
        block.positions = std::make_unique<std::uint64_t[]>(capacity);
        block.order = std::make_unique<std::uint64_t[]>(capacity);
        for (std::size_t i = 0; i < capacity; ++i) block.order[i] = i;
        m_blocks.push_back(std::move(block));
    }

    Block* FindBlock(const T* record) {
        // Compared as addresses: the record may belong to no block at all.
        const auto address = reinterpret_cast<std::uintptr_t>(record);
        for (Block& block : m_blocks) {
            const auto start = reinterpret_cast<std::uintptr_t>(block.records);
            if (address >= start && address < start + block.capacity * sizeof(T)) return &block;
        }
        return nullptr;
    }
    const Block* FindBlock(const T* record) const {
        return const_cast<DrawPartPool*>(this)->FindBlock(record);
    }

    std::vector<Block> m_blocks;
    std::size_t m_firstCapacity;
    std::size_t m_alignment;
    // Every block before this one is full.
    std::size_t m_searchFrom = 0;
};

}  // namespace mrth::render
