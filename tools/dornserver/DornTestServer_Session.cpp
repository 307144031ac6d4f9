// One connection of the test server in the block framing: handshake,
// requests, responses and the scripted faults.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>

#include "dornserver/DornResponse.h"
#include "dornserver/DornTestServer.h"

namespace mrth::test {

namespace {

// An urgency byte, an archive byte and a two-byte group, as TakeRequests reads them.
constexpr std::size_t RequestBytes = 4;
// The opcode, then the revision as four bytes, highest first.
constexpr std::size_t HandshakeBytes = 5;
constexpr std::size_t ReadChunkBytes = 4096;

// Filler for a response nobody asked for: a plain container of 600 bytes.
std::vector<std::uint8_t> FillerContainer() {
    // Byte 0 is the type and bytes 1 to 4 hold the length, highest byte first: 0x0258 is 600,
    // which with the 5 header bytes makes the 605 allocated.
    std::vector<std::uint8_t> container(605, 0x33);
    container[0] = 0;
    container[1] = 0;
    container[2] = 0;
    container[3] = 0x02;
    container[4] = 0x58;
    return container;
}

}  // namespace

// Runs wholly on its connection's thread, so its buffer, queues and counters need no lock. The
// fault script belongs to the server and is shared by all connections, so one-shot faults are read
// and cleared together under the server's mutex.
class DornTestServer::Session {
public:
    Session(DornTestServer& server, int fd, std::uint32_t index, const ConnectionScript& script)
        : m_server(server),
          m_index(index),
          m_fd(fd),
          m_script(script),
          m_closeAfterBytes(script.closeAfterBytes),
          m_firstAnswerAfter(script.firstAnswerAfter),
          m_silent(script.silent) {}

    // Each round reads what has arrived and then sends at most one response (or one nest), so an
    // urgent request that comes in meanwhile overtakes the queued background ones. Returns when
    // the peer is gone, a send fails or the byte limit is reached.
    void Run() {
        if (!Handshake()) return;
        for (;;) {
            // A copy for this round. A change made while ReadRequests blocks counts from the round
            // after it returns.
            const DornServerFaults faults = m_server.Faults();
            // With m_firstAnswerAfter 3, two queued requests still wait; the third releases them,
            // and from then on m_answered lets even a single request be answered.
            const bool holding = !m_answered && Queued() < m_firstAnswerAfter;
            // Blocks only when nothing can be sent yet. With a response due, the read must not
            // wait, or the queued request would hang until the client sent more.
            const bool waitMore = faults.stall || m_silent || Queued() == 0 || holding ||
                                  (faults.nestDepth > 0 && Queued() < faults.nestDepth);
            if (!ReadRequests(waitMore)) return;
            // The requests stay queued, so those held by a stall are answered once it is lifted.
            // m_silent is never cleared, so that connection only reads until it ends.
            if (faults.stall || m_silent) continue;
            // Counted again because the read may have brought too few requests, or enough to end
            // the hold.
            if (!m_answered && Queued() < m_firstAnswerAfter) continue;
            m_answered = true;
            if (faults.nestDepth > 0) {
                if (Queued() < faults.nestDepth) continue;
                if (!Nest(faults.nestDepth)) return;
                continue;
            }
            // The read may have brought only part of a frame, which leaves nothing to answer.
            if (Queued() == 0) continue;
            if (!AnswerNext()) return;
        }
    }

private:
    std::size_t Queued() const { return m_urgent.size() + m_background.size(); }

    // Urgent requests first, each queue in order of arrival. At least one request must be queued,
    // as front() on an empty deque is undefined; Run checks the count before it calls AnswerNext
    // or Nest.
    DornServerRequest TakeNext() {
        std::deque<DornServerRequest>& queue = m_urgent.empty() ? m_background : m_urgent;
        const DornServerRequest request = queue.front();
        queue.pop_front();
        return request;
    }

    // True only if the handshake was accepted and the reply went out; otherwise the connection is
    // over when this returns.
    bool Handshake() {
        std::uint8_t hello[HandshakeBytes];
        if (!ReadExactly(hello, HandshakeBytes)) return false;
        DornServerHandshake handshake;
        handshake.connection = m_index;
        handshake.opcode = hello[0];
        handshake.revision = static_cast<std::uint32_t>(hello[1]) << 24 |
                             static_cast<std::uint32_t>(hello[2]) << 16 |
                             static_cast<std::uint32_t>(hello[3]) << 8 | hello[4];
        // A wrong opcode, another revision and the scripted refusal all get the same OutOfDate
        // reply.
        handshake.accepted = handshake.opcode == HandshakeOpcode &&
                             handshake.revision == m_server.m_options.revision &&
                             !m_server.Faults().refuseHandshake;
        if (m_script.silentHandshake) {
            // Logged as not accepted even if opcode and revision match, since the client gets no
            // reply.
            handshake.accepted = false;
            m_server.LogHandshake(handshake);
            while (ReceiveSome()) m_pending.clear();  // until the client gives up
            return false;
        }
        // Logged before the reply is sent, so a test whose client has seen the reply finds the
        // handshake in the log.
        m_server.LogHandshake(handshake);
        const std::uint8_t reply = handshake.accepted ? Accepted : OutOfDate;
        if (!SendAll(&reply, 1) || !handshake.accepted) {
            Finish();
            return false;
        }
        return true;
    }

    // Blocking read of exactly n bytes (requests already buffered first).
    bool ReadExactly(std::uint8_t* out, std::size_t n) {
        // One receive may bring more than n bytes; the surplus stays in m_pending, where
        // TakeRequests parses it.
        while (m_pending.size() < n) {
            if (!ReceiveSome()) return false;
        }
        std::copy_n(m_pending.begin(), n, out);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    }

    bool ReceiveSome() {
        std::uint8_t chunk[ReadChunkBytes];
        for (;;) {
            const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                m_pending.insert(m_pending.end(), chunk, chunk + got);
                return true;
            }
            if (got < 0 && errno == EINTR) continue;
            return false;  // closed, failed, or woken by Stop
        }
    }

    // Takes what requests have arrived; with block, waits for at least some
    // bytes first. False when the connection is over.
    bool ReadRequests(bool block) {
        // Only the first poll may wait. Once bytes have come, block is cleared and the loop drains
        // what is already there, until poll reports nothing more or the connection ends.
        pollfd watched{m_fd, POLLIN, 0};
        bool open = true;
        while (open) {
            const int ready = poll(&watched, 1, block ? -1 : 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) break;
            open = ready > 0 && ReceiveSome();
            block = false;
        }
        // Requests that came just before the close are logged all the same.
        TakeRequests();
        // On false Run returns at once, so requests still queued are logged but not answered.
        return open;
    }

    // Turns whole frames into queued requests and keeps an incomplete tail for the next read: of
    // 10 bytes, 8 are used and 2 stay. The bytes 1, 2, 1, 44 ask urgently for archive 2, group
    // 300; a first byte other than 1 means background.
    void TakeRequests() {
        std::size_t used = 0;
        while (m_pending.size() - used >= RequestBytes) {
            const std::uint8_t* bytes = m_pending.data() + used;
            DornServerRequest request;
            request.connection = m_index;
            request.urgent = bytes[0] == 1;
            request.archive = bytes[1];
            request.group = bytes[2] << 8 | bytes[3];
            m_server.LogRequest(request);
            (request.urgent ? m_urgent : m_background).push_back(request);
            used += RequestBytes;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(used));
    }

    // Sends with the connection's byte limit and the trickle fault.
    bool SendAll(const std::uint8_t* bytes, std::size_t length) {
        const DornServerFaults faults = m_server.Faults();
        bool limited = false;
        // With a limit of 600 and 512 bytes sent, a further 512 are cut to 88. A send that lands
        // exactly on the limit passes, and the next one is cut to nothing and ends the connection.
        // The handshake reply counts too.
        if (m_closeAfterBytes >= 0 &&
            m_sent + static_cast<std::int64_t>(length) > m_closeAfterBytes) {
            length = static_cast<std::size_t>(m_closeAfterBytes - m_sent);
            limited = true;
        }
        // The drip of this connection takes precedence over the server-wide trickle.
        const bool drip = m_script.drip;
        // The pause is in microseconds, so the milliseconds are widened to 64 bits before the
        // multiplication, which could overflow 32.
        const std::size_t piece = drip ? 1 : faults.trickleBytes;
        const std::uint64_t pause = drip ? std::uint64_t{m_script.dripMilliseconds} * 1000
                                         : faults.tricklePauseMicroseconds;
        if (!m_server.SendPaced(m_fd, bytes, length, piece, pause)) return false;
        m_sent += static_cast<std::int64_t>(length);
        if (limited) {
            Finish();
            return false;
        }
        return true;
    }

    bool SendAll(const std::vector<std::uint8_t>& bytes) {
        return SendAll(bytes.data(), bytes.size());
    }

    // Ends the server's side after what was sent, and waits for the peer to
    // close, so nothing sent is lost to a reset.
    void Finish() {
        // Closing a socket with unread input makes TCP send a reset, so input is read and thrown
        // away until the peer closes. Requests that arrive here are not logged.
        shutdown(m_fd, SHUT_WR);
        while (ReceiveSome()) m_pending.clear();
    }

    // The response for a request, with the one-shot faults taken from the
    // script; empty when the catalogue lacks the group.
    std::vector<std::uint8_t> Respond(const DornServerRequest& request) {
        const Container container = m_server.Find(request.archive, request.group);
        // Returns before any fault is taken, so a request for an unknown group does not spend one.
        if (!container) return {};
        DornResponseOptions options;
        {
            // Held while the faults are taken, so two connections cannot both use the same one.
            std::lock_guard lock(m_server.m_mutex);
            DornServerFaults& faults = m_server.m_faults;
            if (faults.corruptResponses > 0) {
                --faults.corruptResponses;
                options.corrupt = true;
            }
            options.announcedLength = faults.announcedLength;
            faults.announcedLength.reset();
            const std::pair<std::int32_t, std::int32_t> pair{request.archive, request.group};
            bool cutShort = std::find(faults.shortGroups.begin(), faults.shortGroups.end(), pair) !=
                            faults.shortGroups.end();
            // A container too short for a type and length leaves this fault for a later response.
            if (faults.shortThenSilentResponses > 0 && container->size() >= 5) {
                --faults.shortThenSilentResponses;
                cutShort = true;
                // Run looks at this only in its next round, so the current response still goes
                // out.
                m_silent = true;  // once this response is out
            }
            if (container->size() >= 5 && cutShort) {
                const std::vector<std::uint8_t>& bytes = *container;
                const std::uint32_t length = std::uint32_t{bytes[1]} << 24 |
                                             std::uint32_t{bytes[2]} << 16 |
                                             std::uint32_t{bytes[3]} << 8 | bytes[4];
                // A container of length 600 announces 1200. This replaces a scripted
                // announcedLength, which is spent all the same.
                options.announcedLength = length + DornServerFaults::ShortGroupExtraBytes;
            }
        }
        return EncodeDornResponse(request.archive, request.group, *container, options);
    }

    bool AnswerNext() {
        std::optional<std::pair<std::int32_t, std::int32_t>> unrequested;
        {
            std::lock_guard lock(m_server.m_mutex);
            unrequested = m_server.m_faults.unrequested;
            // Taken before sending, so it goes out once even if the send fails.
            m_server.m_faults.unrequested.reset();
        }
        if (unrequested) {
            const Container known = m_server.Find(unrequested->first, unrequested->second);
            const std::vector<std::uint8_t> bytes = EncodeDornResponse(
                unrequested->first, unrequested->second, known ? *known : FillerContainer());
            // Only the first block is sent, so the client sees the start of a group that is not
            // continued.
            if (!SendAll(bytes.data(), DornFirstBlockBytes(bytes.size()))) return false;
        }
        const std::vector<std::uint8_t> response = Respond(TakeNext());
        // A group missing from the catalogue gets no bytes at all, and the connection goes on.
        return response.empty() || SendAll(response);
    }

    // Needs at least depth queued requests. For depth 3 it sends the first blocks of responses 0
    // and 1, then 2, 1 and 0 whole, so the first blocks of 0 and 1 go out twice.
    bool Nest(std::uint32_t depth) {
        {
            std::lock_guard lock(m_server.m_mutex);
            // Cleared before the sends, so the next round answers normally.
            m_server.m_faults.nestDepth = 0;
        }
        std::vector<std::vector<std::uint8_t>> responses;
        for (std::uint32_t i = 0; i < depth; ++i) responses.push_back(Respond(TakeNext()));
        for (std::uint32_t i = 0; i + 1 < depth; ++i) {
            if (!SendAll(responses[i].data(), DornFirstBlockBytes(responses[i].size())))
                return false;
        }
        // The test comes before the decrement, so the unsigned index runs from depth - 1 down to 0
        // without wrapping.
        for (std::uint32_t i = depth; i-- > 0;) {
            if (!SendAll(responses[i])) return false;
        }
        return true;
    }

    DornTestServer& m_server;
    const std::uint32_t m_index;
    const int m_fd;
    const ConnectionScript m_script;
    const std::int64_t m_closeAfterBytes;
    const std::uint32_t m_firstAnswerAfter;
    bool m_answered = false;  // the connection has begun answering
    // Answers nothing (more): silentConnections, shortThenSilentResponses.
    bool m_silent = false;
    // Bytes sent so far on this connection, compared with m_closeAfterBytes; it grows only after a
    // send has succeeded.
    std::int64_t m_sent = 0;
    // Bytes received but not yet parsed, shared by the handshake and the request reader.
    std::vector<std::uint8_t> m_pending;
    std::deque<DornServerRequest> m_urgent;
    std::deque<DornServerRequest> m_background;
};

// Takes the script exactly once per connection, before anything is read, because taking it spends
// one-shot faults. Neither framing closes fd; it is still open when this returns.
void DornTestServer::Serve(int fd, std::uint32_t index) {
    const ConnectionScript script = TakeConnectionScript(index);
    if (m_options.mode == Mode::Blocks) {
        Session(*this, fd, index, script).Run();
    } else {
        RunStreamSession(fd, index, script);
    }
}

}  // namespace mrth::test
