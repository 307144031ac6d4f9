#pragma once
// Blocks that other threads hand back to the thread owning their pool. Any
// thread pushes; only the owner drains. Lock-free: a push is one
// compare-and-swap, a drain one exchange.

#include <atomic>
#include <cstdint>
#include <cstring>

namespace mrth {

class BlockReturnList {
public:
    // Blocks of at least a pointer's size at an even address carry the link
    // themselves; others get a heap node.
    void Push(void* block, std::uint64_t blockSize);

    bool MayHoldBlocks() const { return m_head.load(std::memory_order_relaxed) != 0; }

    // Calls release(block) for every block pushed so far (newest first).
    template <class Release>
    void Drain(Release&& release) {
        std::uintptr_t entry = m_head.exchange(0, std::memory_order_acquire);
        while (entry != 0) {
            void* block = nullptr;
            entry = Unlink(entry, block);
            release(block);
        }
    }

private:
    static constexpr std::uintptr_t HeapNodeTag = 1;
    struct HeapNode {
        void* block;
        std::uintptr_t next;
    };
    // Takes one entry apart: returns the next entry and the block.
    static std::uintptr_t Unlink(std::uintptr_t entry, void*& block);

    std::atomic<std::uintptr_t> m_head{0};
};

}  // namespace mrth
