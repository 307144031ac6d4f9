#pragma once
// The connection's incoming side: a lock-free stack that the reader and the
// writer push onto, and the arrival list the logic thread consumes in push
// order. Refilling the list takes the whole stack with one exchange, so a
// packet costs one compare-and-swap to hand over and no lock.

#include "core/LockFreeStack.h"
#include "tarnwick/morvith3/net/QueueNode.h"

namespace mrth::tarnwick {

class IncomingQueue {
public:
    IncomingQueue() = default;
    IncomingQueue(const IncomingQueue&) = delete;
    IncomingQueue& operator=(const IncomingQueue&) = delete;

    // Any thread. True when nothing was pushed since the last refill.
    bool push(QueueNode& node) { return m_stack.push(node); }

    // Logic thread: the oldest node not yet consumed, taking what was
    // pushed since when the arrival list has run dry; null when nothing is
    // queued. The node stays queued until popFront.
    QueueNode* front() {
        if (m_arrivals == nullptr)
            m_arrivals = LockFreeStack<QueueNode>::reverse(m_stack.takeAll());
        return m_arrivals;
    }
    // Logic thread: unlinks the node front returned.
    void popFront() {
        QueueNode* const head = m_arrivals;
        m_arrivals = head->next;
        head->next = nullptr;
    }
    // Every node still queued, oldest first, unlinked from the queue; for
    // its owner's destruction once no thread pushes any more.
    QueueNode* takeAll() {
        QueueNode* const rest = LockFreeStack<QueueNode>::reverse(m_stack.takeAll());
        QueueNode* all = m_arrivals;
        m_arrivals = nullptr;
        if (all == nullptr) return rest;
        QueueNode* last = all;
        while (last->next != nullptr) last = last->next;
        last->next = rest;
        return all;
    }

private:
    LockFreeStack<QueueNode> m_stack;
    QueueNode* m_arrivals = nullptr;
};

}  // namespace mrth::tarnwick
