#pragma once
// A game-server peer on 127.0.0.1 (a port the system picks) that plays a
// script per connection: expect bytes, send bytes, send server packets
// enciphered with its ISAAC stream and framed by the server table, read the
// client's packets, stall, half-close, close. Connection n (from 1) plays
// script n; later connections play the last one. A script that ends closes
// its connection. Mismatches are recorded as failures for the test to show.
//
// Each connection runs on a thread of its own; Stop (or the destructor)
// ends every connection, stalled ones too, and joins all threads.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/IsaacRandom.h"
#include "testsupport/LoopbackListener.h"

namespace mrth::test {

class ScriptedPeer;

// One accepted connection, on its own thread.
class PeerSession {
public:
    PeerSession(int fd, std::uint32_t index, ScriptedPeer& peer);
    PeerSession(const PeerSession&) = delete;
    PeerSession& operator=(const PeerSession&) = delete;

    std::uint32_t index() const { return m_index; }

    // Blocks until n bytes came; false when the client closed first or the
    // peer stops.
    bool read(void* out, std::size_t n);
    // Reads as many bytes as expected and compares; a difference is a
    // failure (and false).
    bool expect(std::span<const std::uint8_t> bytes);
    bool send(std::span<const std::uint8_t> bytes);
    // One server packet, framed and enciphered with the server stream.
    bool sendPacket(int type, std::span<const std::uint8_t> body);
    // The next client packet, its type deciphered with the client stream.
    bool readClientPacket(int& type, std::vector<std::uint8_t>& body);
    enum class ReadResult { Packet, Deadline, Closed };
    // The same, waiting for the packet to begin until the deadline; a
    // packet begun by then is read whole (its rest follows at once), so the
    // client stream never loses its place.
    ReadResult readClientPacket(int& type, std::vector<std::uint8_t>& body,
                                std::chrono::steady_clock::time_point deadline);
    // True once a read would not wait (a byte came, or the client closed);
    // false when milliseconds passed first.
    bool waitReadable(std::uint32_t milliseconds);
    // True once the client has closed (or the peer stops), whatever it sent
    // before and nobody read; false when milliseconds passed first. For a
    // server that takes nothing of what the client sends.
    bool waitClientClosed(std::uint32_t milliseconds);
    // Seeds both streams as the client does for a login block: the client's
    // with the seeds, the server's with each seed plus the offset.
    void seedCiphers(const std::array<std::uint32_t, 4>& seeds, std::uint32_t seedOffset);
    IsaacRandom& serverCipher() { return m_serverCipher; }
    IsaacRandom& clientCipher() { return m_clientCipher; }
    // Drops whatever the client sends until it closes or the peer stops.
    void stall();
    // The same, sending byte every intervalMilliseconds meanwhile: a server
    // never quiet long enough for a receive of the client's to time out.
    void trickle(std::uint8_t byte, std::uint32_t intervalMilliseconds);
    void halfClose();
    void close();
    // From here on about one byte in oneByteIn of what send writes has one
    // bit flipped, as a line that damages what passes it would (0: none).
    // The choice follows the seed, so a run repeats.
    void damageSentBytes(std::uint32_t oneByteIn, std::uint64_t seed);
    // Tells the test the script got here (ScriptedPeer::waitForMark).
    void mark(const std::string& name);
    void fail(const std::string& what);

private:
    int m_fd;
    std::uint32_t m_index;
    ScriptedPeer& m_peer;
    IsaacRandom m_serverCipher;
    IsaacRandom m_clientCipher;
    std::uint32_t m_damageOneByteIn = 0;
    std::uint64_t m_damageState = 0;
    // Received from the client and not yet read.
    std::vector<std::uint8_t> m_inbox;
    std::size_t m_inboxPosition = 0;
    std::size_t m_inboxEnd = 0;
};

// One step of a script; false ends the script (and the connection).
using PeerStep = std::function<bool(PeerSession&)>;
using PeerScript = std::vector<PeerStep>;

// The usual steps.
namespace peer {
PeerStep expectBytes(std::vector<std::uint8_t> bytes);
// The client's handshake byte.
PeerStep expectHandshake();
PeerStep sendBytes(std::vector<std::uint8_t> bytes);
// Handshake byte expected, then status 0 and the key.
PeerStep handshake(std::uint64_t serverKey);
PeerStep seedCiphers(std::array<std::uint32_t, 4> seeds, std::uint32_t seedOffset);
PeerStep sendPacket(int type, std::vector<std::uint8_t> body);
PeerStep stall();
PeerStep trickle(std::uint8_t byte, std::uint32_t intervalMilliseconds);
PeerStep halfClose();
PeerStep close();
PeerStep mark(std::string name);
}  // namespace peer

class ScriptedPeer {
public:
    // Null, with the reason in error, when it cannot listen.
    static std::unique_ptr<ScriptedPeer> Start(std::vector<PeerScript> scripts, std::string& error);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::uint16_t port() const { return m_listener->Port(); }
    // "127.0.0.1:<port>".
    std::string hostAndPort() const;
    std::uint32_t connectionCount() const { return m_listener->ConnectionCount(); }

    // Waits until the mark has been reached count times (any connection);
    // false when that does not happen within the time given.
    bool waitForMark(std::string_view name, std::uint32_t count = 1,
                     std::uint32_t timeoutMilliseconds = 30000);
    std::uint32_t markCount(std::string_view name) const;
    // What went differently from the scripts, one line each.
    std::vector<std::string> failures() const;
    // The bodies of the server packets every connection sent so far, in
    // bytes: what a client's reader counts as it frames them.
    std::uint64_t packetBodyBytesSent() const { return m_packetBodyBytes.load(); }

    // Ends every connection and joins all threads. Later calls do nothing.
    void stop();

private:
    friend class PeerSession;

    explicit ScriptedPeer(std::vector<PeerScript> scripts) : m_scripts(std::move(scripts)) {}
    void serve(int fd, std::uint32_t index);
    void recordMark(const std::string& name);
    void recordFailure(std::string what);

    const std::vector<PeerScript> m_scripts;
    mutable std::mutex m_mutex;
    std::condition_variable m_marked;
    std::map<std::string, std::uint32_t, std::less<>> m_marks;
    std::vector<std::string> m_failures;
    std::atomic<std::uint64_t> m_packetBodyBytes{0};
    std::unique_ptr<LoopbackListener> m_listener;
};

}  // namespace mrth::test
