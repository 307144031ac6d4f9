#pragma once
// The stream that sums a list of sub-streams into its caller's buffer. Any
// thread adds and removes sub-streams without a lock: requests go onto a
// lock-free stack and are applied, in the order they were made, at the
// start of the next fill or skip on the player's task thread, which alone
// touches the list. The newest sub-stream is filled first.

#include <cstdint>
#include <memory>

#include "core/LockFreeStack.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStream.h"

namespace mrth::tarnwick {

class PcmStreamMixer final : public PcmStream {
public:
    PcmStreamMixer();
    // Requests still on the stack are not applied.
    ~PcmStreamMixer() override;

    // Queue a request; any thread, never blocks.
    void AddSubStream(std::shared_ptr<PcmStream> stream);
    void RemoveSubStream(std::shared_ptr<PcmStream> stream);
    // Links at once (moved to the front when linked anywhere); only on the
    // player's task thread, inside a fill.
    void LinkSubStream(std::shared_ptr<PcmStream> stream);

    std::shared_ptr<PcmStream> FirstSubStream() override;
    std::shared_ptr<PcmStream> NextSubStream() override;
    // Fills the active sub-streams and skips the others.
    void Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) override;
    void Skip(std::int32_t length) override;

private:
    // The list's ends: the sentinel's next is the first sub-stream, and the
    // last one's next is the sentinel (a reference that owns nothing).
    class Sentinel final : public PcmStream {
    public:
        void Fill(std::int32_t*, std::int32_t, std::int32_t) override {}
        void Skip(std::int32_t) override {}
    };
    struct Request {
        Request* next = nullptr;
        enum class Kind { Remove = 0, Add = 1 } kind;
        std::shared_ptr<PcmStream> stream;
    };

    void Push(Request::Kind kind, std::shared_ptr<PcmStream> stream);
    void ApplyRequests();
    std::shared_ptr<PcmStream> SentinelReference() {
        return {std::shared_ptr<PcmStream>(), &m_sentinel};
    }
    bool IsSentinel(const std::shared_ptr<PcmStream>& node) const {
        return node.get() == &m_sentinel;
    }

    Sentinel m_sentinel;
    std::shared_ptr<PcmStream> m_cursor;
    LockFreeStack<Request> m_requests;
};

}  // namespace mrth::tarnwick
