#pragma once
// Blocks that other threads hand back to the thread owning their pool. Any
// thread pushes; only the owner drains. Lock-free: a push is one
// compare-and-swap, a drain one exchange.
//
// The owner closes the list when it ends: the close takes what was pushed
// and makes every later push fail, in one exchange, so no block pushed as
// the owner ends is left behind unseen.

#include <atomic>
#include <cstdint>
#include <cstring>

namespace mrth {

class BlockReturnList {
public:
    // Blocks of at least a pointer's size at an even address carry the link
    // themselves; others get a heap node. False, with nothing pushed, once
    // the list is closed.
    [[nodiscard]] bool Push(void* block, std::uint64_t blockSize);

    bool MayHoldBlocks() const {
        const std::uintptr_t head = m_head.load(std::memory_order_relaxed);
        return head != 0 && head != ClosedHead;
    }
    bool IsClosed() const { return m_head.load(std::memory_order_relaxed) == ClosedHead; }

    // Calls release(block) for every block pushed so far (newest first).
    // Only while the list is open.
    template <class Release>
    void Drain(Release&& release) {
        ReleaseAll(m_head.exchange(0, std::memory_order_acquire), release);
    }

    // As Drain, and closes the list for good.
    template <class Release>
    void Close(Release&& release) {
        const std::uintptr_t entry = m_head.exchange(ClosedHead, std::memory_order_acquire);
        ReleaseAll(entry == ClosedHead ? 0 : entry, release);
    }

private:
    static constexpr std::uintptr_t HeapNodeTag = 1;
    // No block or heap node has this address.
    static constexpr std::uintptr_t ClosedHead = 2;
    struct HeapNode {
        void* block;
        std::uintptr_t next;
    };
    // Takes one entry apart: returns the next entry and the block.
    static std::uintptr_t Unlink(std::uintptr_t entry, void*& block);
    template <class Release>
    static void ReleaseAll(std::uintptr_t entry, Release& release) {
        while (entry != 0) {
            void* block = nullptr;
            entry = Unlink(entry, block);
            release(block);
        }
    }

    std::atomic<std::uintptr_t> m_head{0};
};

}  // namespace mrth
