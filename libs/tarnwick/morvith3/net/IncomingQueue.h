#pragma once
// The connection's incoming side: a lock-free stack that the reader and the
// writer push onto, and the arrivals the logic thread consumes in push
// order. The reader hands over what one receive brought as a batch, one
// compare-and-swap for all of it, so a packet costs no locked instruction of
// its own; a refill takes the whole stack with one exchange.
//
// A refill walks the taken chain (newest first) once, filling a window of
// slots from its end, so the logic thread then reads the nodes in order
// without following their links a second time. A chain longer than the
// window leaves its oldest nodes, reversed, in a list served first.

#include <array>
#include <cstddef>

#include "core/LockFreeStack.h"
#include "tarnwick/morvith3/net/QueueNode.h"

namespace mrth::tarnwick {

class IncomingQueue {
public:
    // Slots of the window: a receive buffer's worth of small packets.
    static constexpr std::size_t WindowNodes = 256;

    IncomingQueue() = default;
    IncomingQueue(const IncomingQueue&) = delete;
    IncomingQueue& operator=(const IncomingQueue&) = delete;

    // Nodes gathered by one thread, pushed together in the order added.
    class Batch {
    public:
        void add(QueueNode& node) {
            node.next = m_newest;
            m_newest = &node;
            if (m_oldest == nullptr) m_oldest = &node;
        }
        [[nodiscard]] bool empty() const { return m_newest == nullptr; }

    private:
        friend class IncomingQueue;
        QueueNode* m_newest = nullptr;
        QueueNode* m_oldest = nullptr;
    };

    // Any thread. True when nothing was pushed since the last refill.
    bool push(QueueNode& node) { return m_stack.push(node); }
    // Any thread: every node of batch, which is left empty, after whatever
    // was pushed before. True when nothing was pushed since the last refill;
    // false for an empty batch.
    bool push(Batch& batch) {
        if (batch.empty()) return false;
        const bool wasEmpty = m_stack.pushChain(*batch.m_newest, *batch.m_oldest);
        batch = Batch();
        return wasEmpty;
    }

    // Logic thread: the oldest node not yet consumed, taking what was
    // pushed since when the arrivals have run dry; null when nothing is
    // queued. The node stays queued until popFront.
    QueueNode* front() {
        if (m_overflow == nullptr && m_windowNext == WindowNodes) refill();
        if (m_overflow != nullptr) return m_overflow;
        return m_windowNext < WindowNodes ? m_window[m_windowNext] : nullptr;
    }
    // Logic thread: unlinks the node front returned.
    void popFront() {
        QueueNode* head = m_overflow;
        if (head != nullptr) {
            m_overflow = head->next;
        } else {
            head = m_window[m_windowNext++];
        }
        head->next = nullptr;
    }
    // Every node still queued, oldest first, unlinked from the queue; for
    // its owner's destruction once no thread pushes any more.
    QueueNode* takeAll() {
        QueueNode* rest = LockFreeStack<QueueNode>::reverse(m_stack.takeAll());
        for (std::size_t slot = WindowNodes; slot > m_windowNext; --slot) {
            QueueNode* const node = m_window[slot - 1];
            node->next = rest;
            rest = node;
        }
        m_windowNext = WindowNodes;
        QueueNode* all = m_overflow;
        m_overflow = nullptr;
        if (all == nullptr) return rest;
        QueueNode* last = all;
        while (last->next != nullptr) last = last->next;
        last->next = rest;
        return all;
    }

private:
    void refill() {
        QueueNode* chain = m_stack.takeAll();
        std::size_t slot = WindowNodes;
        for (; chain != nullptr && slot > 0; chain = chain->next) m_window[--slot] = chain;
        m_windowNext = slot;
        m_overflow = LockFreeStack<QueueNode>::reverse(chain);
    }

    LockFreeStack<QueueNode> m_stack;
    // Logic thread only: the window's nodes are m_window[m_windowNext] on,
    // oldest first; m_overflow holds older ones than those.
    std::array<QueueNode*, WindowNodes> m_window{};
    std::size_t m_windowNext = WindowNodes;
    QueueNode* m_overflow = nullptr;
};

}  // namespace mrth::tarnwick
