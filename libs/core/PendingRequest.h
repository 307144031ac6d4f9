#pragma once
// A holder of a shared reference to a pending request: a request record
// shared between the code that carries it out and a holder that waits for
// it. Giving a request up marks it cancelled (state -1) for whoever else
// still holds it, empties the holder and lets the holder's reference go.
// Used on one thread (the record's state is not atomic).

#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

namespace mrth {

// The 32-bit state a request record carries beside its own fields.
class PendingRequestRecord {
public:
    static constexpr std::int32_t CancelledState = -1;

    std::int32_t requestState() const { return m_requestState; }
    void setRequestState(std::int32_t state) { m_requestState = state; }

protected:
    PendingRequestRecord() = default;
    ~PendingRequestRecord() = default;

private:
    std::int32_t m_requestState = 0;
};

template <std::derived_from<PendingRequestRecord> Request>
class PendingRequest {
public:
    // Holds request in place of the one held, which is let go as it is.
    void hold(std::shared_ptr<Request> request) { m_request = std::move(request); }
    // Gives the held request up: its state becomes -1, the holder is
    // emptied and its reference released. Nothing when none is held.
    void cancel() {
        if (!m_request) return;
        m_request->setRequestState(PendingRequestRecord::CancelledState);
        m_request.reset();
    }

    Request* get() const { return m_request.get(); }
    const std::shared_ptr<Request>& shared() const { return m_request; }
    explicit operator bool() const { return m_request != nullptr; }

private:
    std::shared_ptr<Request> m_request;
};

}  // namespace mrth
