#pragma once
// A lock-free stack of request records: any thread pushes one record with a
// compare-and-swap (release); the owner takes the whole stack with one
// exchange (acquire) and so sees every pushed record's fields.

#include <atomic>

#include "tarnwick/morvith3/cache/DornRequest.h"

namespace mrth::tarnwick {

class DornRequestStack {
public:
    DornRequestStack() = default;
    DornRequestStack(const DornRequestStack&) = delete;
    DornRequestStack& operator=(const DornRequestStack&) = delete;

    // True when the stack was empty before: the pusher then wakes the taker.
    bool push(DornRequest& request) {
        DornRequest* head = m_head.load(std::memory_order_relaxed);
        do {
            request.next = head;
        } while (!m_head.compare_exchange_weak(head, &request, std::memory_order_release,
                                               std::memory_order_relaxed));
        return head == nullptr;
    }

    // Every record, the last pushed first; null when empty.
    [[nodiscard]] DornRequest* takeAll() {
        return m_head.exchange(nullptr, std::memory_order_acquire);
    }

    [[nodiscard]] bool empty() const { return m_head.load(std::memory_order_relaxed) == nullptr; }

    // The chain in the opposite order: the first pushed first.
    [[nodiscard]] static DornRequest* reverse(DornRequest* chain) {
        DornRequest* reversed = nullptr;
        while (chain != nullptr) {
            DornRequest* const following = chain->next;
            chain->next = reversed;
            reversed = chain;
            chain = following;
        }
        return reversed;
    }

private:
    std::atomic<DornRequest*> m_head{nullptr};
};

}  // namespace mrth::tarnwick
