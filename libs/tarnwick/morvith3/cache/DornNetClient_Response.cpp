// The cache-download connection: reading responses block by block and
// matching them to the requests sent.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/Clock.h"
#include "core/Crc32.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/DornNetClient.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

// Type and length, which the header carries for the container.
constexpr std::uint32_t ContainerHeadBytes = 5;

}  // namespace

std::int32_t DornNetClient::readResponse(std::int32_t depth) {
    if (depth > MaxNesting) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache download: responses nested deeper than %d", MaxNesting);
        closeSocket();
        return NestedTooDeep;
    }
    if (depth == 1) {
        // A nested response has begun already.
        const std::int32_t ended = awaitResponse();
        if (ended != 0) return ended;
    }
    // From its first byte, however steadily the rest drips: first what
    // the header alone may take, then what its announced size allows.
    const std::uint64_t began = NowNanoseconds();
    std::uint64_t allowedMilliseconds = m_settings.responseDeadlineMilliseconds(HeaderBytes);
    const auto deadlineAfter = [began](std::uint64_t milliseconds) -> std::uint64_t {
        return milliseconds == 0 ? 0 : began + milliseconds * NanosecondsPerMillisecond;
    };
    std::uint64_t deadline = deadlineAfter(allowedMilliseconds);
    const auto overdue = [&](const SocketError& error) {
        return error.isTimeout() && deadline != 0 && NowNanoseconds() >= deadline;
    };
    std::uint8_t header[HeaderBytes];
    SocketError error;
    std::uint64_t got = 0;
    if (!readBy(header, HeaderBytes, deadline, error, got)) {
        if (overdue(error)) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "cache download: a response header took more than %llu "
                                       "ms; connecting again",
                                       static_cast<unsigned long long>(allowedMilliseconds));
            return ResponseOverdue;
        }
        if (error.isTimeout()) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "cache download: a response header stopped after its "
                                       "first bytes; connecting again");
        }
        return HeaderUnreadable;
    }
    const std::int32_t archive = header[0];
    const std::int32_t group = header[1] << 8 | header[2];
    const std::uint8_t type = header[3];
    const std::uint32_t length = static_cast<std::uint32_t>(header[4]) << 24 |
                                 static_cast<std::uint32_t>(header[5]) << 16 |
                                 static_cast<std::uint32_t>(header[6]) << 8 | header[7];

    DornRequest* const record = takeRequest(archive, group);
    if (record == nullptr) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache download: response for group %d of archive %d, "
                                   "which was not requested",
                                   group, archive);
        return NoRequest;
    }
    // Checked before anything is sized from it: the length is the server's word.
    if (length > m_settings.maxResponseBytes) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache download: group %d of archive %d announces %u bytes "
                                   "(at most %u)",
                                   group, archive, length, m_settings.maxResponseBytes);
        fail(*record, DornRequest::ResponseBroken, 0);
        return DornRequest::IoFailure;
    }
    const std::uint64_t size = std::uint64_t{length} + (type == 0 ? 5 : 9);
    // A small group gets about the floor, not the largest group's time.
    allowedMilliseconds = m_settings.responseDeadlineMilliseconds(HeaderBytes + size);
    deadline = deadlineAfter(allowedMilliseconds);
    record->expected.store(static_cast<std::uint32_t>(size), std::memory_order_relaxed);
    record->received.store(ContainerHeadBytes, std::memory_order_relaxed);
    std::shared_ptr<Buffer> data = SharedBuffer::create(size);
    std::uint8_t* const bytes = data->data();
    std::memcpy(bytes, header + 3, ContainerHeadBytes);

    std::uint64_t filled = ContainerHeadBytes;
    std::uint64_t chunk = std::min<std::uint64_t>(size - filled, FirstBlockBytes);
    bool ok = readBy(bytes + filled, chunk, deadline, error, got);
    while (ok) {
        filled += chunk;
        record->received.store(static_cast<std::uint32_t>(filled), std::memory_order_relaxed);
        if (filled == size) break;
        std::uint8_t marker = 0;
        if (!awaitBytes(deadline, error) || !m_socket.peekByte(marker, error)) {
            ok = false;
            break;
        }
        if (marker != BlockMarker) {
            // Another response has begun: this one will be answered again.
            record->received.store(0, std::memory_order_relaxed);
            record->expected.store(0, std::memory_order_relaxed);
            putOpen(*record);
            if (depth == 1) m_interruptedKey = openKey(archive, group);
            return readResponse(depth + 1);
        }
        static_cast<void>(m_socket.read(&marker, 1, error));  // buffered by the peek
        chunk = std::min<std::uint64_t>(size - filled, FurtherBlockBytes);
        ok = readBy(bytes + filled, chunk, deadline, error, got);
    }
    if (!ok) {
        filled += got;  // of the block it stopped in
        const bool late = overdue(error);
        if (late) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "cache download: group %d of archive %d had %llu of %llu "
                                       "bytes at its deadline of %llu ms; asking again on a new "
                                       "connection",
                                       group, archive, static_cast<unsigned long long>(filled),
                                       static_cast<unsigned long long>(size),
                                       static_cast<unsigned long long>(allowedMilliseconds));
        } else if (error.isTimeout()) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "cache download: group %d of archive %d stopped at %llu of "
                                       "%llu bytes; asking again on a new connection",
                                       group, archive, static_cast<unsigned long long>(filled),
                                       static_cast<unsigned long long>(size));
        }
        if (m_stopping.load()) {
            putOpen(*record);  // cancelled with the rest at the thread's end
        } else {
            fail(*record, DornRequest::ResponseBroken, error.socketError);
        }
        if (late) return ResponseOverdue;
        // A peer that closed leaves no error number; the connection ends all the same.
        return error.socketError != 0 ? error.socketError : DornRequest::IoFailure;
    }

    if ((record->crc != 0 || record->version != 0) && Crc32(bytes, size) != record->crc) {
        fail(*record, DornRequest::CrcMismatch, 0);
        return 0;
    }
    data->setPosition(0);
    record->status = DornRequest::Ok;
    record->osError = 0;
    record->data = std::move(data);
    m_store.queueWrite(*record);
    return 0;
}

std::int32_t DornNetClient::awaitResponse() {
    const std::uint64_t stall =
        std::uint64_t{m_settings.stalledResponseMilliseconds} * NanosecondsPerMillisecond;
    for (;;) {
        if (m_socket.bufferedBytes() > 0) return 0;
        absorbJustSent();
        std::uint64_t until = 0;  // nothing owed and no silence limit: wait on
        if (stall != 0) {
            const std::uint64_t now = NowNanoseconds();
            const std::uint64_t owedSince = oldestOpenSend();
            if (owedSince == 0) {
                // A submit does not wake the receive: look again after a
                // limit's worth, which is no later than a request sent
                // meanwhile is owed its answer.
                until = now + stall;
            } else {
                until = std::max(m_lastReceived, owedSince) + stall;
                if (now >= until) {
                    LogManager::Instance().Log(
                        0, 3, __FILE__, __LINE__,
                        "cache download: no answer for %u ms to %zu open request%s; "
                        "connecting again",
                        m_settings.stalledResponseMilliseconds, m_open.size(),
                        m_open.size() == 1 ? "" : "s");
                    return Unanswered;
                }
            }
        }
        SocketError error;
        if (receiveUntil(until, error)) return 0;
        if (!error.isTimeout() || m_stopping.load()) return HeaderUnreadable;
    }
}

std::uint64_t DornNetClient::oldestOpenSend() const {
    std::uint64_t oldest = 0;
    for (const auto& [key, record] : m_open) {
        if (oldest == 0 || record->sentNanoseconds < oldest) oldest = record->sentNanoseconds;
    }
    return oldest;
}

bool DornNetClient::readBy(void* destination, std::uint64_t n, std::uint64_t deadline,
                           SocketError& error, std::uint64_t& got) {
    auto* out = static_cast<std::uint8_t*>(destination);
    got = 0;
    while (got < n) {
        if (!awaitBytes(deadline, error)) return false;
        const std::uint64_t count = std::min<std::uint64_t>(n - got, m_socket.bufferedBytes());
        static_cast<void>(m_socket.read(out + got, count, error));  // buffered: no wait
        got += count;
    }
    return true;
}

bool DornNetClient::awaitBytes(std::uint64_t deadline, SocketError& error) {
    if (m_socket.bufferedBytes() > 0) return true;
    std::uint64_t until = deadline;
    if (m_settings.stalledResponseMilliseconds != 0) {
        const std::uint64_t silence =
            NowNanoseconds() +
            std::uint64_t{m_settings.stalledResponseMilliseconds} * NanosecondsPerMillisecond;
        if (until == 0 || silence < until) until = silence;
    }
    return receiveUntil(until, error);
}

bool DornNetClient::receiveUntil(std::uint64_t until, SocketError& error) {
    for (;;) {
        if (m_socket.bufferedBytes() > 0) return true;
        armReceive(until);
        std::uint8_t first = 0;
        if (m_socket.peekByte(first, error)) {
            m_lastReceived = NowNanoseconds();
            return true;
        }
        if (!error.isTimeout() || m_stopping.load()) return false;
        // The system may wake a little early: only a limit that has passed ends the wait.
        if (until == 0 || NowNanoseconds() >= until) return false;
    }
}

void DornNetClient::armReceive(std::uint64_t until) {
    std::uint32_t milliseconds = 0;  // no bound
    if (until != 0) {
        const std::uint64_t now = NowNanoseconds();
        const std::uint64_t left = until > now ? until - now : 0;
        // Rounded up, and at least 1: 0 would mean no bound. Data already
        // in then still comes in.
        const std::uint64_t rounded =
            std::max<std::uint64_t>(1, (left + NanosecondsPerMillisecond - 1) / NanosecondsPerMillisecond);
        milliseconds = static_cast<std::uint32_t>(std::min<std::uint64_t>(rounded, UINT32_MAX));
    }
    if (milliseconds == m_armedMilliseconds) return;
    if (m_socket.setTimeouts(0, milliseconds)) m_armedMilliseconds = milliseconds;
}

DornRequest* DornNetClient::takeRequest(std::int32_t archive, std::int32_t group) {
    // The response may overtake the logic thread's push of its record, so
    // an unknown pair waits for sends; but only so long, or a response no
    // request matches would freeze every download.
    const std::uint32_t key = openKey(archive, group);
    const std::uint64_t deadline =
        NowNanoseconds() +
        std::uint64_t{m_settings.unmatchedResponseWaitMilliseconds} * NanosecondsPerMillisecond;
    for (;;) {
        absorbJustSent();
        const auto found = m_open.find(key);
        if (found != m_open.end()) {
            DornRequest* const record = found->second;
            m_open.erase(found);
            return record;
        }
        if (m_stopping.load()) return nullptr;
        const std::uint64_t now = NowNanoseconds();
        if (now >= deadline) return nullptr;
        static_cast<void>(m_event.waitFor(deadline - now));
    }
}

void DornNetClient::absorbJustSent() {
    DornRequest* chain = DornRequestStack::reverse(m_justSent.takeAll());
    while (chain != nullptr) {
        DornRequest* const following = chain->next;
        chain->next = nullptr;
        putOpen(*chain);
        chain = following;
    }
}

void DornNetClient::putOpen(DornRequest& record) {
    // The client keeps one record per pair; a second would be a fault of
    // its own, and is handed back rather than lost.
    if (!m_open.try_emplace(openKey(record.archive, record.group), &record).second)
        fail(record, DornRequest::IoFailure, 0);
}

}  // namespace mrth::tarnwick
