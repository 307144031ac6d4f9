#pragma once
// A multi-producer stack of intrusive nodes (each has a `Node* next`): any
// thread pushes with a compare-and-swap (release), a node or a chain of them
// at once; one consumer takes the whole stack with one exchange (acquire),
// which makes every pushed node's fields visible to it, and reverses the
// chain to get push order back. The stack never owns or frees a node.

#include <atomic>

namespace mrth {

template <class Node>
class LockFreeStack {
public:
    LockFreeStack() = default;
    LockFreeStack(const LockFreeStack&) = delete;
    LockFreeStack& operator=(const LockFreeStack&) = delete;

    // True when the stack was empty before: the pusher then wakes the taker.
    bool push(Node& node) {
        Node* head = m_head.load(std::memory_order_relaxed);
        do {
            node.next = head;
        } while (!m_head.compare_exchange_weak(head, &node, std::memory_order_release,
                                               std::memory_order_relaxed));
        return head == nullptr;
    }
    // A chain linked newest to oldest, as pushes one by one would leave it,
    // in one compare-and-swap; true when the stack was empty before.
    bool pushChain(Node& newest, Node& oldest) {
        Node* head = m_head.load(std::memory_order_relaxed);
        do {
            oldest.next = head;
        } while (!m_head.compare_exchange_weak(head, &newest, std::memory_order_release,
                                               std::memory_order_relaxed));
        return head == nullptr;
    }

    // Every node, the last pushed first; null when empty.
    [[nodiscard]] Node* takeAll() { return m_head.exchange(nullptr, std::memory_order_acquire); }

    [[nodiscard]] bool empty() const { return m_head.load(std::memory_order_relaxed) == nullptr; }

    // The chain in the opposite order: the first pushed first.
    [[nodiscard]] static Node* reverse(Node* chain) {
        Node* reversed = nullptr;
        while (chain != nullptr) {
            Node* const following = chain->next;
            chain->next = reversed;
            reversed = chain;
            chain = following;
        }
        return reversed;
    }

private:
    std::atomic<Node*> m_head{nullptr};
};

}  // namespace mrth
