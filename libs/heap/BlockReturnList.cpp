/*
 * Builds and takes apart the entries of a lock-free stack. Push links an entry in front of the
 * head from any thread; the owner swaps the whole chain out, and ReleaseAll walks it through
 * Unlink. No entry is popped singly, so a head that changes and changes back before the swap does
 * no harm.
 */
#include "heap/BlockReturnList.h"

namespace mrth {

bool BlockReturnList::Push(void* block, std::uint64_t blockSize) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    std::uintptr_t next = m_head.load(std::memory_order_relaxed);
    if (next == ClosedHead) return false;
    if (blockSize >= sizeof(std::uintptr_t) && (address & HeapNodeTag) == 0) {
        // The block is dead to its last user, so its first bytes hold the link.
        const std::uintptr_t entry = address;
        do {
            // A failed swap reloads next, so a close that lands between two tries is caught here.
            if (next == ClosedHead) return false;
            std::memcpy(block, &next, sizeof(next));
        } while (!m_head.compare_exchange_weak(next, entry, std::memory_order_release,
                                               std::memory_order_relaxed));
        return true;
    }
    auto* node = new HeapNode{block, 0};
    // A node at 0x5000 is stored as 0x5001; Unlink tests the low bit and masks it off again.
    const auto entry = reinterpret_cast<std::uintptr_t>(node) | HeapNodeTag;
    do {
        if (next == ClosedHead) {
            delete node;
            return false;
        }
        node->next = next;
    } while (!m_head.compare_exchange_weak(next, entry, std::memory_order_release,
                                           std::memory_order_relaxed));
    return true;
}

std::uintptr_t BlockReturnList::Unlink(std::uintptr_t entry, void*& block) {
    if ((entry & HeapNodeTag) != 0) {
        auto* node = reinterpret_cast<HeapNode*>(entry & ~HeapNodeTag);
        block = node->block;
        const std::uintptr_t next = node->next;
        delete node;
        return next;
    }
    block = reinterpret_cast<void*>(entry);
    std::uintptr_t next = 0;
    // Read before release gets the block, which may overwrite these bytes: BlockPool::Free puts
    // its own link there.
    std::memcpy(&next, block, sizeof(next));
    return next;
}

}  // namespace mrth
