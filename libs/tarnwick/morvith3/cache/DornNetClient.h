#pragma once
// The network side of the cache-download client over TCP. Its thread
// "DornNetThread" connects to one host of its list (round robin), sends the
// handshake with the client revision, reads responses in 512-byte blocks,
// checks each group's CRC and hands it to the store; connection events and
// failed records go to the client's completion stack.
//
// Wire format (big-endian):
//   handshake  client → 15, revision (4 bytes); server → 1 byte, 0 = accepted
//   request    urgent (1 when the kind is exactly urgent), archive (1), group (2)
//   response   archive (1), group (2), type (1), length L (4), then the
//              container after its first five bytes: up to 504 bytes in the
//              first block, then blocks of 0xFF and up to 511 bytes. A block
//              that starts with anything but 0xFF begins another response.
//
// Every wait for the server is bounded (DornNetSettings): silence while
// anything is owed (the handshake's answer, the rest of a response, any
// answer while requests are open) and a deadline for each response from
// its first byte. Either ends the connection with a log line, and the
// client connects again. The thread sleeps in the receive with the time
// left as the socket's receive limit; with nothing owed it wakes once per
// silence limit to see whether requests have been sent meanwhile.
//
// Threads: submit and stop run on the logic thread; everything else on the
// network thread. One mutex guards the socket's open state and every send
// and close, so a submit never writes to a socket being closed or replaced;
// the network thread never holds it while it waits in a receive, which stop
// wakes with a shutdown before it joins the thread and closes the socket.
//
// Connection events are two embedded records. After a failure the thread
// waits for requestConnect, which the client calls once it has taken the
// failure event, so neither record is pushed while still on the stack. Only
// the first setHosts asks for a connection; a later one replaces the list
// while the thread runs: the next connect uses it, and a connection to a
// host no longer listed is ended (a failure event, so the client connects
// again). stop also ends a connect that is still waiting for its peer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Thread.h"
#include "tarnwick/morvith3/cache/DornNetSettings.h"
#include "tarnwick/morvith3/cache/DornNetwork.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/cache/DornRequestStack.h"
#include "tarnwick/morvith3/net/SignalEvent.h"
#include "tarnwick/morvith3/net/TcpSocket.h"

namespace mrth::tarnwick {

class DornLocalCache;

class DornNetClient final : public DornNetwork {
public:
    // Results of a response read besides 0 (handled) and the socket's errno.
    static constexpr std::int32_t NestedTooDeep = 104;
    static constexpr std::int32_t NoRequest = 106;
    static constexpr std::int32_t HeaderUnreadable = 108;
    // Requests were open and nothing came for the stall limit.
    static constexpr std::int32_t Unanswered = 110;
    // A response was still coming at its deadline.
    static constexpr std::int32_t ResponseOverdue = 112;

    static constexpr std::int32_t MaxNesting = 10;
    static constexpr std::uint8_t HandshakeOpcode = 15;
    static constexpr std::uint32_t HeaderBytes = 8;
    static constexpr std::uint32_t FirstBlockBytes = 504;
    static constexpr std::uint32_t FurtherBlockBytes = 511;
    static constexpr std::uint8_t BlockMarker = 0xFF;

    // Starts the thread; null when it cannot be started. The completion
    // stack and the store outlive the client.
    [[nodiscard]] static std::unique_ptr<DornNetClient> create(DornRequestStack& completions,
                                                               DornLocalCache& store,
                                                               const DornNetSettings& settings);
    // For DornClient.
    [[nodiscard]] static DornNetworkFactory factory(const DornNetSettings& settings = {});
    // Stops first when that has not been done.
    ~DornNetClient() override;

    // No scheme (the first ':' is not followed by '/'), or exactly
    // "tarnwick://"; and something left after it.
    [[nodiscard]] static bool isAcceptedHost(std::string_view entry);

    [[nodiscard]] bool setHosts(std::span<const std::string> hosts) override;
    void requestConnect() override;
    void submit(DornRequest& record) override;
    void stop() override;

    // The accepted host list (copy).
    [[nodiscard]] std::vector<std::string> hosts() const;
    // The error of the last host attempt that failed (diagnostics, tests).
    [[nodiscard]] SocketError lastConnectError() const;

private:
    DornNetClient(DornRequestStack& completions, DornLocalCache& store,
                  const DornNetSettings& settings);

    static std::uint32_t openKey(std::int32_t archive, std::int32_t group) {
        return static_cast<std::uint32_t>(archive) << 16 | static_cast<std::uint32_t>(group);
    }

    void run();
    bool connect();
    bool handshake(SocketError& error);
    void publishConnection();
    void endConnection(std::int32_t result);
    void closeSocket();
    void pauseAfterFailedWalk();
    std::int32_t readResponse(std::int32_t depth);
    // Between responses: 0 once the next one's first byte is in, else the
    // connection's end (Unanswered, HeaderUnreadable).
    std::int32_t awaitResponse();
    // The earliest send among the open requests; 0 when none is open.
    std::uint64_t oldestOpenSend() const;
    // Reads n bytes, waiting at most the silence limit for each receive and
    // never past deadline (0: none); got says how many came.
    bool readBy(void* destination, std::uint64_t n, std::uint64_t deadline, SocketError& error,
                std::uint64_t& got);
    // Until at least one byte is buffered, under the same bounds.
    bool awaitBytes(std::uint64_t deadline, SocketError& error);
    // Until at least one byte is buffered or until (monotonic, 0: no
    // bound) has passed; false with a time-out error then.
    bool receiveUntil(std::uint64_t until, SocketError& error);
    void armReceive(std::uint64_t until);
    DornRequest* takeRequest(std::int32_t archive, std::int32_t group);
    void absorbJustSent();
    void putOpen(DornRequest& record);
    void fail(DornRequest& record, std::int32_t status, std::int32_t osError);
    // The open request whose response was cut off by another on this
    // connection: when the connection then ends, its framing is the
    // likeliest cause, and it goes back to the client (ResponseBroken)
    // rather than first into the next connection's resend.
    void blameInterrupted();

    DornRequestStack& m_completions;
    DornLocalCache& m_store;
    const DornNetSettings m_settings;

    // The host list, the round-robin start, the connected host, the last error.
    mutable std::mutex m_hostsMutex;
    std::vector<std::string> m_hosts;
    std::uint32_t m_hostIndex = 0;
    bool m_hostsGiven = false;
    std::string m_connectedHost;  // empty while not connected
    SocketError m_lastConnectError;
    std::atomic<bool> m_hostsReplaced{false};
    // Raised by stop: a connect waiting for its peer ends at once.
    os::SocketHandle m_connectCanceller = os::InvalidSocket;

    // Guards m_socketOpen, m_connected, every send and every close. Only the
    // network thread opens, connects and reads.
    std::mutex m_socketMutex;
    TcpSocket m_socket;
    bool m_socketOpen = false;  // stop may shut it down
    bool m_connected = false;   // handshake done: submits may send

    SignalEvent m_event;
    DornRequestStack m_justSent;
    // Network thread only: requests sent on this connection, by openKey.
    std::unordered_map<std::uint32_t, DornRequest*> m_open;
    std::optional<std::uint32_t> m_interruptedKey;  // network thread only
    // Network thread only: the last byte received on this connection (or
    // its start), and the receive limit the socket holds (0: none).
    std::uint64_t m_lastReceived = 0;
    std::uint32_t m_armedMilliseconds = 0;
    DornRequest m_successEvent;
    DornRequest m_failureEvent;
    std::atomic<bool> m_connectRequested{false};
    std::atomic<bool> m_stopping{false};
    bool m_stopped = false;  // logic thread
    Thread m_thread;
};

}  // namespace mrth::tarnwick
