// One connection of the test server in the cache worker's stream framing:
// handshake, status and words, the client's hello, 6-byte request frames
// and sliced responses, with the scripted faults that apply to it.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "dornserver/DornResponse.h"
#include "dornserver/DornTestServer.h"

namespace mrth::test {

namespace {

constexpr std::size_t FrameBytes = 6;
constexpr std::size_t HelloBytes = 9;
// Containers of this archive go out without the trailing version.
constexpr std::int32_t IndexArchive = 255;
constexpr std::size_t VersionBytes = 2;

// Writes the highest byte first, so 600 becomes 0, 0, 2, 88. The caller must provide four bytes of
// room.
void PutInt(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

// The connection's state lives in locals that the lambdas below share by reference, so it needs no
// lock. The steps follow the wire order: handshake, status, words, hello, then requests, and a
// failure at one of them ends the session. The corrupt, trickle, nesting, short-response and
// firstAnswerAfterRequests faults are not consulted here.
void DornTestServer::RunStreamSession(int fd, std::uint32_t index, const ConnectionScript& script) {
    const std::int64_t closeAfterBytes = script.closeAfterBytes;
    std::vector<std::uint8_t> pending;
    std::int64_t sentTotal = 0;

    auto receiveSome = [&] {
        std::uint8_t chunk[4096];
        for (;;) {
            const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                pending.insert(pending.end(), chunk, chunk + got);
                return true;
            }
            if (got < 0 && errno == EINTR) continue;
            return false;  // closed, failed, or woken by Stop
        }
    };
    // Replaces out with the first n bytes and leaves the surplus in pending for the next step.
    // With n 0, the default handshakeBytes, it succeeds at once without reading.
    auto readExactly = [&](std::size_t n, std::vector<std::uint8_t>& out) {
        while (pending.size() < n) {
            if (!receiveSome()) return false;
        }
        out.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    };
    // Ends the server's side after what was sent and waits for the peer.
    auto finish = [&] {
        shutdown(fd, SHUT_WR);
        while (receiveSome()) pending.clear();
    };
    auto sendAll = [&](const std::uint8_t* bytes, std::size_t length) {
        bool limited = false;
        // The limit covers everything sent, status and words included: with a limit of 100, the
        // status takes 1 byte and a 200-byte send without words is cut to 99.
        if (closeAfterBytes >= 0 &&
            sentTotal + static_cast<std::int64_t>(length) > closeAfterBytes) {
            length = static_cast<std::size_t>(closeAfterBytes - sentTotal);
            limited = true;
        }
        if (!SendPaced(fd, bytes, length, script.drip ? 1 : 0,
                       std::uint64_t{script.dripMilliseconds} * 1000)) {
            return false;
        }
        sentTotal += static_cast<std::int64_t>(length);
        if (limited) {
            finish();
            return false;
        }
        return true;
    };

    DornServerHandshake handshake;
    handshake.connection = index;
    // A client that leaves before its handshake is complete does not appear in the log.
    if (!readExactly(m_options.stream.handshakeBytes, handshake.bytes)) return;
    handshake.opcode = handshake.bytes.empty() ? 0 : handshake.bytes[0];
    if (script.silentHandshake) {
        LogHandshake(handshake);
        while (receiveSome()) pending.clear();  // until the client gives up
        return;
    }
    // Only the script refuses in this mode. The bytes are logged for the test to examine, and the
    // revision in the options is not compared.
    handshake.accepted = !Faults().refuseHandshake;
    const std::uint8_t status = handshake.accepted ? 0 : m_options.stream.refusalStatus;
    if (!sendAll(&status, 1)) return;
    if (!handshake.accepted) {
        // A refused client is not asked for a hello, so the entry is logged without one.
        LogHandshake(handshake);
        finish();
        return;
    }
    std::vector<std::uint8_t> words(std::size_t{m_options.stream.skipWords} * 4);
    // A counting pattern that wraps after 255, so the words are not all alike.
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint8_t>(i);
    if (!words.empty() && !sendAll(words.data(), words.size())) return;
    if (!readExactly(HelloBytes, handshake.hello)) return;
    // Logged only now so that the entry includes the hello. A client that leaves before sending it
    // is not logged, although it was accepted.
    LogHandshake(handshake);

    std::deque<DornServerRequest> urgent;
    std::deque<DornServerRequest> prefetch;
    // Queues each whole frame and leaves an incomplete one in pending. A first byte of 0x21 means
    // priority 2 and urgent; the priority is only logged and does not affect the order of answers.
    auto takeRequests = [&] {
        std::size_t used = 0;
        while (pending.size() - used >= FrameBytes) {
            const std::uint8_t* frame = pending.data() + used;
            DornServerRequest request;
            request.connection = index;
            request.urgent = (frame[0] & 1) != 0;
            request.priority = static_cast<std::uint8_t>(frame[0] >> 4);
            request.archive = frame[1];
            // Assembled unsigned, highest byte first, then converted: four bytes of 0xFF give
            // group -1.
            request.group =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(frame[2]) << 24 |
                                          static_cast<std::uint32_t>(frame[3]) << 16 |
                                          static_cast<std::uint32_t>(frame[4]) << 8 | frame[5]);
            LogRequest(request);
            (request.urgent ? urgent : prefetch).push_back(request);
            used += FrameBytes;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    };
    // Takes what requests have arrived; with block, waits for some first.
    auto readRequests = [&](bool block) {
        // The first poll may wait, the later ones only collect what is already there. Complete
        // frames are queued even when the connection has just ended.
        pollfd watched{fd, POLLIN, 0};
        bool open = true;
        while (open) {
            const int ready = poll(&watched, 1, block ? -1 : 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) break;
            open = ready > 0 && receiveSome();
            block = false;
        }
        takeRequests();
        return open;
    };
    // Kept across responses: large groups then cost no fresh pages each.
    std::vector<std::uint8_t> response;
    std::vector<std::uint8_t> slices;
    // Sends one whole response through a single sendAll, so the byte limit can cut it anywhere,
    // even inside a slice header. The group is unsigned because bit 31 carries the prefetch mark.
    auto sendSliced = [&](std::int32_t archive, std::uint32_t group,
                          std::span<const std::uint8_t> bytes) {
        // Clearing keeps the capacity, so the next response can reuse the memory.
        slices.clear();
        AppendStreamSlices(archive, group, bytes, slices);
        return sendAll(slices.data(), slices.size());
    };

    for (;;) {
        const DornServerFaults faults = Faults();
        // poll reports only what is still in the socket. Without this call, a request already
        // sitting in pending would look like an idle connection and the read below would block.
        takeRequests();  // frames that came with the hello
        const bool answering = !faults.stall && !script.silent;
        const bool idle = urgent.empty() && prefetch.empty();
        // Waits when there is nothing to send. Otherwise it only looks, so a newly arrived urgent
        // request goes ahead of queued prefetches; a response already being sent is not
        // interrupted.
        if (!readRequests(!answering || idle)) return;
        // While stalled, requests stay queued and are answered later. The emptiness check covers a
        // read that brought only part of a frame.
        if (!answering || (urgent.empty() && prefetch.empty())) continue;
        std::optional<std::pair<std::int32_t, std::int32_t>> unrequested;
        DornServerRequest request;
        {
            std::lock_guard lock(m_mutex);
            // Takes the fault and clears it in one step under the lock, so no other connection
            // sends it as well.
            std::swap(unrequested, m_faults.unrequested);
        }
        if (unrequested) {
            // A slice header nobody asked for, then the start of a container.
            const std::vector<std::uint8_t> filler(64, 0);
            if (!sendSliced(unrequested->first, static_cast<std::uint32_t>(unrequested->second),
                            filler)) {
                return;
            }
        }
        std::deque<DornServerRequest>& queue = urgent.empty() ? prefetch : urgent;
        request = queue.front();
        queue.pop_front();
        const Container container = Find(request.archive, request.group);
        // An unknown group gets no answer and leaves the announced type and length for a later
        // response.
        if (!container) continue;
        // Copied because the faults below may overwrite its header, while the catalogue's bytes
        // are const and shared.
        response.assign(container->begin(), container->end());
        if (request.archive != IndexArchive) response.insert(response.end(), VersionBytes, 0);
        {
            // Byte 0 is the type and bytes 1 to 4 the length. Both faults are spent here, even
            // when the response is too short to take them.
            std::lock_guard lock(m_mutex);
            if (m_faults.announcedType && !response.empty()) response[0] = *m_faults.announcedType;
            if (m_faults.announcedLength && response.size() >= 5) {
                PutInt(response.data() + 1, *m_faults.announcedLength);
            }
            m_faults.announcedType.reset();
            m_faults.announcedLength.reset();
        }
        // A prefetch of group 7 goes out as 0x80000007, an urgent request for it as 7.
        const std::uint32_t group =
            static_cast<std::uint32_t>(request.group) | (request.urgent ? 0u : 0x80000000u);
        if (!sendSliced(request.archive, group, response)) return;
    }
}

}  // namespace mrth::test
