#pragma once
// A lock-free stack of request records: any thread pushes one record with a
// compare-and-swap (release); the owner takes the whole stack with one
// exchange (acquire) and so sees every pushed record's fields. A stack may
// carry a wake, set by every push onto the empty stack, for an owner that
// sleeps until something comes.

#include "core/LockFreeStack.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/net/SignalEvent.h"

namespace mrth::tarnwick {

class DornRequestStack : public LockFreeStack<DornRequest> {
public:
    // Before any thread pushes; the event outlives every pusher. Null: none.
    void setWake(SignalEvent* wake) { m_wake = wake; }
    [[nodiscard]] SignalEvent* wake() const { return m_wake; }

    // True when the stack was empty before.
    bool push(DornRequest& record) {
        const bool wasEmpty = LockFreeStack::push(record);
        if (wasEmpty && m_wake != nullptr) m_wake->set();
        return wasEmpty;
    }
    // A chain linked newest to oldest in one compare-and-swap, so that its
    // owner wakes once for all of it.
    bool pushChain(DornRequest& newest, DornRequest& oldest) {
        const bool wasEmpty = LockFreeStack::pushChain(newest, oldest);
        if (wasEmpty && m_wake != nullptr) m_wake->set();
        return wasEmpty;
    }

private:
    SignalEvent* m_wake = nullptr;
};

}  // namespace mrth::tarnwick
