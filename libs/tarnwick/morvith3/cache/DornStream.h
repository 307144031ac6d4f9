#pragma once
// The cache worker's TCP group stream. Requests go out as 6-byte frames;
// the server interleaves the responses in slices of at most 102,400 bytes,
// each behind a 5-byte header naming its request. Two request lists (urgent
// and prefetch, sorted by key) outlive connections: a new connection sends
// every queued request again. Used only by the worker task's thread.
//
// Waits for the server are bounded (DornNetSettings): while requests are
// sent and unanswered, silence for the stall limit ends the connection
// (counted from the later of the last data and the send that left the
// stream owing), and so does a response still coming at its deadline from
// its first slice. The deadline is the settings' one rule for the bytes it
// announces, plus the bytes the connection brought meanwhile, since the
// server interleaves the slices of several responses. With nothing owed,
// the idle rule of 30 s holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "tarnwick/morvith3/cache/DornNetSettings.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class TcpStream;

// (archive, group, response, payload, urgent): the whole response, at
// position 0: the container then the request's trailing bytes.
using DornResponseCallable =
    std::function<void(std::int32_t, std::int32_t, const std::shared_ptr<Buffer>&,
                       const std::vector<std::uint8_t>&, bool)>;

// A request dropped without its response, for its owner to answer.
struct DornDroppedRequest {
    std::int32_t archive = 0;
    std::int32_t group = 0;
    bool urgent = false;
};

struct DornStreamRequest {
    std::int32_t m_key = 0;  // archive | group << 8
    std::int32_t m_archive = 0;
    std::int32_t m_group = 0;
    bool m_urgent = false;
    std::int32_t m_extra = 0;  // bytes behind the container (a group's version)
    std::shared_ptr<Buffer> m_response;
    std::uint8_t m_priority = 0;
    std::vector<std::uint8_t> m_payload;
    DornResponseCallable m_callable;
    bool m_sent = false;  // its frame went out on the current connection
    std::int64_t m_startedAt = -1;  // ms: its first slice on this connection; -1 none yet
    // The connection's byte count at that slice, and the bytes the response
    // announces (0 until its container header is in).
    std::uint64_t m_receivedAtStart = 0;
    std::uint64_t m_announcedBytes = 0;
};

class DornStream {
public:
    static constexpr std::uint32_t SliceBytes = 102400;
    static constexpr std::size_t MaxQueued = 500;  // per list
    static constexpr std::int64_t IdleMilliseconds = 30000;
    static constexpr std::uint32_t MaxPumpPasses = 500;
    // Groups must fit the key beside the archive byte.
    static constexpr std::int32_t GroupLimit = 1 << 23;

    // From limits: maxResponseBytes caps what one response may announce
    // (container and trailing bytes); stalledResponseMilliseconds and the
    // response deadline rule bound the waits. clock is kept by reference.
    explicit DornStream(const Clock& clock = ProcessClock(), const DornNetSettings& limits = {});
    ~DornStream();
    DornStream(const DornStream&) = delete;
    DornStream& operator=(const DornStream&) = delete;

    // Queues a request. False (callable dropped) when the list of its
    // urgency is full or the ids do not fit a key; true when queued or an
    // equal request is already there.
    [[nodiscard]] bool enqueue(std::int32_t archive, std::int32_t group, std::int32_t extra,
                               bool urgent, DornResponseCallable callable,
                               const std::vector<std::uint8_t>& payload, std::uint8_t priority);

    // Sends unsent frames and takes in what has arrived. False when the
    // connection was closed (idle, failed, or a protocol error) while
    // requests wait; true otherwise.
    [[nodiscard]] bool pump();

    // Takes a connected socket after a handshake: the receive state starts
    // over and every queued request is marked unsent, its partial response
    // dropped, so it goes out again.
    void attach(std::shared_ptr<TcpStream> socket);
    // Closes and drops the socket; the requests stay.
    void detach();
    // Closes the socket and empties both lists; returns what they held.
    [[nodiscard]] std::vector<DornDroppedRequest> dropAll();

    [[nodiscard]] bool hasSocket() const { return m_socket != nullptr; }
    [[nodiscard]] std::size_t urgentCount() const { return m_urgentList.size(); }
    [[nodiscard]] std::size_t prefetchCount() const { return m_prefetchList.size(); }

private:
    using List = std::vector<DornStreamRequest>;

    std::int64_t nowMilliseconds() const;
    static List::iterator find(List& list, std::int32_t key);
    void insert(List& list, DornStreamRequest request);
    void sendFrames();
    // One receive pass; sets done when the pump should answer (nothing was
    // available).
    bool receivePass(bool& done);
    // Each reads what it lacks of what is available and says in got how
    // many bytes that was.
    bool readSliceHeader(std::uint64_t& got);
    bool readContainerHeader(DornStreamRequest& request, std::uint64_t& got);
    void readBody(DornStreamRequest& request, std::uint64_t& got);
    void complete();
    void failConnection();
    // True (after a log line) when the server owes answers and is past a
    // bound.
    bool stalled(std::int64_t now);
    bool overdue(std::int64_t now);
    // When a begun response is past its deadline (ms on the clock).
    std::int64_t deadlineOf(const DornStreamRequest& request) const;

    const Clock& m_clock;
    const std::uint32_t m_maxResponseBytes;
    const std::int64_t m_stallMilliseconds;  // 0: no bound
    const DornNetSettings m_limits;
    List m_urgentList;
    List m_prefetchList;
    std::shared_ptr<TcpStream> m_socket;
    std::int64_t m_lastData = 0;
    std::uint64_t m_receivedBytes = 0;  // on this connection
    // Requests whose frames went out on this connection and whose responses
    // have not completed, and when the first of them went out after none was.
    std::size_t m_owedCount = 0;
    std::int64_t m_owedSince = 0;
    std::int64_t m_overdueCheckAt = 0;  // ms: no deadline can pass before then
    std::uint8_t m_sliceHeader[5] = {};
    std::uint32_t m_sliceHeaderCount = 0;
    std::uint8_t m_containerHeader[5] = {};
    std::uint32_t m_containerHeaderCount = 0;
    std::uint32_t m_sliceCount = 0;
    std::int32_t m_currentKey = -1;
    List* m_currentList = nullptr;
};

}  // namespace mrth::tarnwick
