/*
 * Keeps the sub-streams in a circular list closed by a sentinel and passes each fill or skip on to
 * them. Queued requests are applied at the start of Fill and Skip, before the walk. Ownership runs
 * forward through m_next; the back links are raw pointers, and the sentinel is referred to without
 * ownership.
 */
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"

#include <utility>

namespace mrth::tarnwick {

PcmStreamMixer::PcmStreamMixer() {
    m_sentinel.m_next = SentinelReference();
    m_sentinel.m_prev = &m_sentinel;
}

PcmStreamMixer::~PcmStreamMixer() {
    // Streams can outlive the mixer, so each one is unlinked, which clears its raw back pointer
    // into this list.
    std::unique_ptr<Request> request(m_requests.takeAll());
    while (request) request.reset(std::exchange(request->next, nullptr));
    while (!IsSentinel(m_sentinel.m_next)) m_sentinel.m_next->Unlink();
    m_sentinel.m_next.reset();
    m_cursor.reset();
}

void PcmStreamMixer::Push(Request::Kind kind, std::shared_ptr<PcmStream> stream) {
    if (!stream) return;
    auto request = std::make_unique<Request>();
    request->kind = kind;
    request->stream = std::move(stream);
    // The mixer frees it once applied.
    m_requests.push(*request.release());
}

void PcmStreamMixer::AddSubStream(std::shared_ptr<PcmStream> stream) {
    // Set before the push: once the request is out, the player thread could link and unlink the
    // stream, and a later store would leave the flag true.
    if (stream) stream->m_inMixer.store(true, std::memory_order_release);
    Push(Request::Kind::Add, std::move(stream));
}

void PcmStreamMixer::RemoveSubStream(std::shared_ptr<PcmStream> stream) {
    Push(Request::Kind::Remove, std::move(stream));
}

void PcmStreamMixer::ApplyRequests() {
    if (m_requests.empty()) return;
    // takeAll hands back the newest first; reversed, an add followed by a remove leaves the stream
    // out.
    std::unique_ptr<Request> request(LockFreeStack<Request>::reverse(m_requests.takeAll()));
    while (request) {
        if (request->kind == Request::Kind::Remove) {
            request->stream->Unlink();
        } else {
            LinkSubStream(std::move(request->stream));
        }
        request.reset(std::exchange(request->next, nullptr));
    }
}

void PcmStreamMixer::LinkSubStream(std::shared_ptr<PcmStream> stream) {
    if (!stream || stream.get() == this) return;
    // Detach instead of Unlink, so that IsInMixer does not turn false during a move.
    stream->Detach();
    stream->m_inMixer.store(true, std::memory_order_release);
    // In an empty list this is the sentinel itself, which then gets its back link like a stream.
    PcmStream& first = *m_sentinel.m_next;
    stream->m_prev = &m_sentinel;
    first.m_prev = stream.get();
    stream->m_next = std::move(m_sentinel.m_next);
    m_sentinel.m_next = std::move(stream);
}

std::shared_ptr<PcmStream> PcmStreamMixer::FirstSubStream() {
    const std::shared_ptr<PcmStream>& first = m_sentinel.m_next;
    if (IsSentinel(first)) {
        m_cursor.reset();
        return nullptr;
    }
    m_cursor = first->m_next;
    return first;
}

std::shared_ptr<PcmStream> PcmStreamMixer::NextSubStream() {
    if (!m_cursor || IsSentinel(m_cursor)) {
        m_cursor.reset();
        return nullptr;
    }
    std::shared_ptr<PcmStream> node = std::move(m_cursor);
    m_cursor = node->m_next;
    return node;
}

void PcmStreamMixer::Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) {
    ApplyRequests();
    std::shared_ptr<PcmStream> node = m_sentinel.m_next;
    while (!IsSentinel(node)) {
        // Read before the call: a sub-stream may unlink itself in it.
        std::shared_ptr<PcmStream> following = node->m_next;
        if (node->m_active) {
            node->Fill(buffer, offset, length);
        } else {
            node->Skip(length);
        }
        // The next link is null when this stream was taken out while an earlier one was being
        // filled; the walk then ends.
        node = following ? std::move(following) : SentinelReference();
    }
}

void PcmStreamMixer::Skip(std::int32_t length) {
    ApplyRequests();
    std::shared_ptr<PcmStream> node = m_sentinel.m_next;
    while (!IsSentinel(node)) {
        std::shared_ptr<PcmStream> following = node->m_next;
        node->Skip(length);
        node = following ? std::move(following) : SentinelReference();
    }
}

}  // namespace mrth::tarnwick
