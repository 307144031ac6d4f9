/*
 * Fetches groups over one TCP connection: enqueue files a request in the urgent or the prefetch
 * list, and pump sends the unsent ones and reads what has arrived. Responses come in slices, each
 * led by a header naming its request, so several can be under way at once. m_currentKey and
 * m_currentList carry the reading from one step to the next, and a key of -1 means a slice header
 * is due. A lost connection keeps the requests, and attach marks them unsent for the next pump. No
 * lock is taken, so calls must not overlap.
 */
#include "tarnwick/morvith3/cache/DornStream.h"

#include <algorithm>
#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/net/TcpStream.h"

namespace mrth::tarnwick {

namespace {

// Slice and container headers are both one byte followed by a big-endian 32-bit number.
constexpr std::uint32_t HeaderBytes = 5;

// Each byte is widened before its shift, as 0x80 moved up by 24 does not fit a signed int. The
// bytes 0, 0, 1, 2 give 258.
std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

DornStream::DornStream(const Clock& clock, const DornNetSettings& limits)
    : m_clock(clock),
      m_maxResponseBytes(limits.maxResponseBytes),
      m_stallMilliseconds(limits.stalledResponseMilliseconds),
      m_limits(limits) {}

DornStream::~DornStream() = default;

std::int64_t DornStream::nowMilliseconds() const {
    return static_cast<std::int64_t>(m_clock.NowNanoseconds() / 1'000'000);
}

// Needs the list sorted by key, which insert keeps up. A neighbour with another key counts as not
// found.
DornStream::List::iterator DornStream::find(List& list, std::int32_t key) {
    const auto at = std::lower_bound(
        list.begin(), list.end(), key,
        [](const DornStreamRequest& request, std::int32_t value) { return request.m_key < value; });
    return at != list.end() && at->m_key == key ? at : list.end();
}

void DornStream::insert(List& list, DornStreamRequest request) {
    const auto at = std::lower_bound(list.begin(), list.end(), request.m_key,
                                     [](const DornStreamRequest& queued, std::int32_t value) {
                                         return queued.m_key < value;
                                     });
    list.insert(at, std::move(request));
}

// True means the group is queued or already on its way. In the second case the new callable and
// payload are dropped and the earlier request's are used. False means a value out of range or a
// full list, and fullness is tested before looking for a duplicate.
bool DornStream::enqueue(std::int32_t archive, std::int32_t group, std::int32_t extra,
                         bool urgent, DornResponseCallable callable,
                         const std::vector<std::uint8_t>& payload, std::uint8_t priority) {
    if (archive < 0 || archive > 255 || group < 0 || group >= GroupLimit || extra < 0) return false;
    // Archive 2 and group 5 give 5 * 256 + 2 = 1282. readSliceHeader builds the same key from the
    // response, so both must change together.
    const std::int32_t key = archive | group << 8;
    if (urgent) {
        if (m_urgentList.size() >= MaxQueued) return false;
        const auto queued = find(m_urgentList, key);
        if (queued != m_urgentList.end()) {
            // A sent request cannot be taken back. An unsent one is replaced only by a lower
            // priority number: queued at 3, a new 1 takes its place and a new 5 does not.
            if (queued->m_sent || (queued->m_urgent && queued->m_priority <= priority)) return true;
            m_urgentList.erase(queued);
        }
        // An unsent prefetch of the same group gives way to the urgent request; one already sent
        // will bring the group anyway.
        const auto prefetch = find(m_prefetchList, key);
        if (prefetch != m_prefetchList.end()) {
            if (prefetch->m_sent) return true;
            m_prefetchList.erase(prefetch);
        }
    } else {
        if (m_prefetchList.size() >= MaxQueued) return false;
        if (find(m_urgentList, key) != m_urgentList.end()) return true;
        const auto queued = find(m_prefetchList, key);
        if (queued != m_prefetchList.end()) {
            if (queued->m_sent) return true;
            m_prefetchList.erase(queued);
        }
    }
    DornStreamRequest request;
    request.m_key = key;
    request.m_archive = archive;
    request.m_group = group;
    request.m_urgent = urgent;
    // Not sent to the server: it is added to the size expected of the response. The payload stays
    // here as well, for the callable.
    request.m_extra = extra;
    request.m_priority = priority;
    request.m_payload = payload;
    request.m_callable = std::move(callable);
    insert(urgent ? m_urgentList : m_prefetchList, std::move(request));
    return true;
}

// Starts afresh on a new connection. Half-received responses are thrown away, since the new
// connection knows nothing of them and the groups are asked for again from the start.
void DornStream::attach(std::shared_ptr<TcpStream> socket) {
    m_socket = std::move(socket);
    m_lastData = nowMilliseconds();
    m_receivedBytes = 0;
    m_owedCount = 0;
    m_overdueCheckAt = 0;
    m_sliceHeaderCount = 0;
    m_containerHeaderCount = 0;
    m_sliceCount = 0;
    m_currentKey = -1;
    m_currentList = nullptr;
    for (List* list : {&m_urgentList, &m_prefetchList}) {
        for (DornStreamRequest& request : *list) {
            request.m_sent = false;
            request.m_startedAt = -1;
            request.m_announcedBytes = 0;
            request.m_response.reset();
        }
    }
}

// The requests keep their marks and partial responses until attach clears them. The count of owed
// responses stays too, but pump does not look at it without a socket.
void DornStream::detach() {
    if (m_socket) m_socket->close();
    m_socket.reset();
    m_currentKey = -1;
    m_currentList = nullptr;
}

// Gives up all requests without calling their callables; the returned list is how the caller
// learns what is no longer coming.
std::vector<DornDroppedRequest> DornStream::dropAll() {
    detach();
    std::vector<DornDroppedRequest> dropped;
    for (List* list : {&m_urgentList, &m_prefetchList}) {
        for (const DornStreamRequest& request : *list) {
            dropped.push_back({request.m_archive, request.m_group, request.m_urgent});
        }
        list->clear();
    }
    m_owedCount = 0;
    return dropped;
}

void DornStream::failConnection() {
    detach();
}

// Expects a socket, which pump checks first. A limit of 0 turns the check off.
bool DornStream::stalled(std::int64_t now) {
    if (m_stallMilliseconds == 0 || m_owedCount == 0) return false;
    // Silence counts from the later of the last data and the moment something became owed. With
    // data last seen at 1000, a request sent at 60000 and a limit of 15000, the time is up after
    // 75000, not at once.
    if (now - std::max(m_lastData, m_owedSince) <= m_stallMilliseconds) return false;
    // The task may have been busy with a job: what waits unread is no silence.
    if (m_socket->available() > 0) return false;
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "cache worker: no data for %lld ms while %zu request%s wait; "
                               "connecting again",
                               static_cast<long long>(m_stallMilliseconds), m_owedCount,
                               m_owedCount == 1 ? "" : "s");
    return true;
}

std::int64_t DornStream::deadlineOf(const DornStreamRequest& request) const {
    // Counts what the whole connection received since this response began, as other responses
    // share the line. With 10000 bytes announced and 3000 received meanwhile, the time allowed is
    // that for 13000.
    const std::uint64_t meanwhile = m_receivedBytes - request.m_receivedAtStart;
    const std::uint64_t allowed =
        m_limits.responseDeadlineMilliseconds(request.m_announcedBytes + meanwhile);
    // Capped so that neither the conversion nor the sum can overflow.
    return request.m_startedAt +
           static_cast<std::int64_t>(std::min<std::uint64_t>(allowed, INT64_MAX / 2));
}

bool DornStream::overdue(std::int64_t now) {
    if (m_limits.responseDeadlineMilliseconds(0) == 0 || m_owedCount == 0 ||
        now <= m_overdueCheckAt)
        return false;
    // Deadlines only move later as bytes come in, so none passes before the
    // earliest found now, nor one begun later before the floor from now
    // (readSliceHeader brings the check forward for it): the lists are
    // walked again only then, not on every pump.
    std::int64_t earliest =
        now + static_cast<std::int64_t>(m_limits.responseDeadlineMilliseconds(0));
    for (const List* list : {&m_urgentList, &m_prefetchList}) {
        for (const DornStreamRequest& request : *list) {
            // No slice has come yet, so there is no start to count from; waiting for the first one
            // is left to stalled.
            if (request.m_startedAt < 0) continue;
            const std::int64_t deadline = deadlineOf(request);
            if (now > deadline) {
                LogManager::Instance().Log(
                    0, 3, __FILE__, __LINE__,
                    "cache worker: group %d of archive %d still coming "
                    "%lld ms after its first slice (%llu bytes announced); "
                    "connecting again",
                    request.m_group, request.m_archive,
                    static_cast<long long>(deadline - request.m_startedAt),
                    static_cast<unsigned long long>(request.m_announcedBytes));
                return true;
            }
            earliest = std::min(earliest, deadline);
        }
    }
    m_overdueCheckAt = earliest;
    return false;
}

// Urgent requests go first, each list in order of its keys.
void DornStream::sendFrames() {
    for (List* list : {&m_urgentList, &m_prefetchList}) {
        for (DornStreamRequest& request : *list) {
            if (request.m_sent) continue;
            // Priority in the upper half of the first byte and the urgent mark in its lowest bit,
            // then the archive and the group, highest byte first. Priority 3, urgent, archive 2,
            // group 258 gives 31 02 00 00 01 02 in hex.
            const std::uint8_t frame[6] = {
                static_cast<std::uint8_t>((request.m_priority & 15) << 4 | (request.m_urgent ? 1 : 0)),
                static_cast<std::uint8_t>(request.m_archive),
                static_cast<std::uint8_t>(request.m_group >> 24),
                static_cast<std::uint8_t>(request.m_group >> 16),
                static_cast<std::uint8_t>(request.m_group >> 8),
                static_cast<std::uint8_t>(request.m_group)};
            // A full out buffer leaves the rest for the next pump.
            if (m_socket->write(frame, sizeof frame) != sizeof frame) break;
            request.m_sent = true;
            // The waiting time starts when the count leaves 0; further requests do not push it
            // back.
            if (m_owedCount++ == 0) m_owedSince = nowMilliseconds();
        }
    }
    m_socket->flush();
}

// False tells the caller that a connection is needed: requests wait without one, or the response
// could not be followed. Without a socket and with nothing queued it is true.
bool DornStream::pump() {
    const std::int64_t now = nowMilliseconds();
    if (m_socket && (now - m_lastData > IdleMilliseconds || stalled(now) || overdue(now))) {
        detach();
    }
    if (m_socket && !m_socket->isConnected()) detach();
    if (!m_socket) return m_urgentList.empty() && m_prefetchList.empty();
    sendFrames();
    // The limit keeps a fast server from holding the caller here; what is left is read by the next
    // pump.
    for (std::uint32_t pass = 0; pass < MaxPumpPasses; ++pass) {
        bool done = false;
        if (!receivePass(done)) return false;
        if (done) return true;
    }
    return true;
}

bool DornStream::receivePass(bool& done) {
    // A callable run in the pass before may have detached the stream.
    if (!m_socket) {
        done = true;
        return true;
    }
    // Each step reads what it still lacks of what the socket holds ready;
    // a step that gets nothing means nothing is available.
    std::uint64_t got = 0;
    bool ok = true;
    if (m_currentKey == -1) {
        ok = readSliceHeader(got);
    } else {
        const auto current = find(*m_currentList, m_currentKey);
        if (current == m_currentList->end()) {
            // Its request left the list (a reconnect or a replacement): the
            // rest of the response cannot be placed.
            failConnection();
            return false;
        }
        if (!current->m_response) {
            ok = readContainerHeader(*current, got);
        } else {
            // A finished response removes its request from the list, so current must not be used
            // after this.
            readBody(*current, got);
        }
    }
    if (got == 0) {
        done = true;
    } else {
        m_lastData = nowMilliseconds();
        m_receivedBytes += got;
    }
    return ok;
}

bool DornStream::readSliceHeader(std::uint64_t& got) {
    // A header may arrive in pieces: with 3 bytes here, the next pass asks for the other 2.
    got = m_socket->read(m_sliceHeader + m_sliceHeaderCount, HeaderBytes - m_sliceHeaderCount);
    m_sliceHeaderCount += static_cast<std::uint32_t>(got);
    if (m_sliceHeaderCount < HeaderBytes) return true;
    m_sliceHeaderCount = 0;
    // The top bit picks the list and the rest is the group. The bytes 02 80 00 00 05 mean group 5
    // of archive 2 in the prefetch list, key 1282.
    const std::uint32_t group = BigEndian32(m_sliceHeader + 1);
    const bool prefetch = (group & 0x80000000u) != 0;
    const std::uint32_t id = group & 0x7FFFFFFFu;
    List& list = prefetch ? m_prefetchList : m_urgentList;
    // Tested before the shift, which would push the high bits of a large id out and could hit
    // another request's key.
    const auto found = id < static_cast<std::uint32_t>(GroupLimit)
                           ? find(list, static_cast<std::int32_t>(id << 8 | m_sliceHeader[0]))
                           : list.end();
    // Without a request the length of what follows is unknown, so the next header could not be
    // found either.
    if (found == list.end()) {
        failConnection();
        return false;
    }
    // Done for the first slice alone; later ones keep this start, so the deadline covers the whole
    // response.
    if (found->m_startedAt < 0) {
        found->m_startedAt = nowMilliseconds();
        found->m_receivedAtStart = m_receivedBytes;
        found->m_announcedBytes = 0;
        // Its deadline may come before the next check's time.
        m_overdueCheckAt = std::min(m_overdueCheckAt, deadlineOf(*found));
    }
    m_currentKey = found->m_key;
    m_currentList = &list;
    // The slice header counts towards SliceBytes.
    m_sliceCount = HeaderBytes;
    m_containerHeaderCount = 0;
    return true;
}

// Learns the response's size and makes its buffer. A response that is whole at once is completed
// here, which ends the life of request.
bool DornStream::readContainerHeader(DornStreamRequest& request, std::uint64_t& got) {
    got = m_socket->read(m_containerHeader + m_containerHeaderCount,
                         HeaderBytes - m_containerHeaderCount);
    m_containerHeaderCount += static_cast<std::uint32_t>(got);
    if (m_containerHeaderCount < HeaderBytes) return true;
    m_containerHeaderCount = 0;
    const std::uint8_t type = m_containerHeader[0];
    const std::uint32_t length = BigEndian32(m_containerHeader + 1);
    // Types other than 0 carry 4 more bytes. Length 100 with 2 extra makes 107 for type 0 and 111
    // for the others; in 64 bits the sum cannot wrap.
    const std::uint64_t total = std::uint64_t{length} + static_cast<std::uint64_t>(request.m_extra) +
                                (type == 0 ? 5 : 9);
    // Checked before the buffer is made, because the length comes from the server and would decide
    // how much memory is taken.
    if (type > 3 || (length & 0x80000000u) != 0 || total > m_maxResponseBytes) {
        failConnection();
        return false;
    }
    request.m_announcedBytes = total;
    // The end of the response is recognised by position reaching capacity, so the capacity must be
    // exactly this total. The header is written back in, and the receiver gets the container from
    // its first byte.
    request.m_response = allocatePooledBuffer(total);
    request.m_response->writeByte(type);
    request.m_response->writeInt(static_cast<std::int32_t>(length));
    m_sliceCount += HeaderBytes;
    // An empty plain container with nothing behind it is whole already;
    // anything else still has bytes to come.
    if (request.m_response->position() == request.m_response->capacity()) complete();
    return true;
}

void DornStream::readBody(DornStreamRequest& request, std::uint64_t& got) {
    Buffer& response = *request.m_response;
    const std::uint64_t missing = response.capacity() - response.position();
    // Stops at 0, as an unsigned difference below it would become huge. With 300 bytes missing and
    // 120 left in the slice, at most 120 are read, so the next slice's header stays out of the
    // body.
    const std::uint64_t room = SliceBytes > m_sliceCount ? SliceBytes - m_sliceCount : 0;
    got = m_socket->read(response.data() + response.position(), std::min(missing, room));
    response.setPosition(response.position() + got);
    m_sliceCount += static_cast<std::uint32_t>(got);
    // Tested before the slice's end: a response that ends exactly with its slice is finished and
    // waits for no further header.
    if (response.position() == response.capacity()) {
        complete();
    } else if (m_sliceCount >= SliceBytes) {
        // The request keeps its partial response, and its next slice goes on in the body without
        // another container header.
        m_sliceCount = 0;
        m_currentKey = -1;
    }
}

// Needs the current key and list to name a request still listed. The request is moved out, erased
// and counted off before the callable runs, so the callable finds the stream ready for a next
// header and may ask for the same group again.
void DornStream::complete() {
    const auto at = find(*m_currentList, m_currentKey);
    DornStreamRequest request = std::move(*at);
    m_currentList->erase(at);
    if (request.m_sent && m_owedCount > 0) --m_owedCount;
    m_currentKey = -1;
    m_currentList = nullptr;
    // Back to the start, so that the receiver reads from the container's header on.
    request.m_response->setPosition(0);
    if (request.m_callable) {
        request.m_callable(request.m_archive, request.m_group, request.m_response,
                           request.m_payload, request.m_urgent);
    }
}

}  // namespace mrth::tarnwick
