/*
 * Plays the server's side of each connection from a list of steps. The listener hands an accepted
 * socket to serve, which builds a PeerSession for it and runs the steps in order until one returns
 * false. The session buffers what it receives and keeps one cipher per direction, each of which
 * has to stay in step with the client's, so seedCiphers belongs between the login block and the
 * first packet under the new seeds. A session's own state stays with its connection's thread;
 * marks, failures and the body byte count go to the shared ScriptedPeer, where a mutex or an
 * atomic guards them for the test's thread.
 */
#include "scriptedpeer/ScriptedPeer.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include "scriptedpeer/LoginReplyEncoder.h"
#include "scriptedpeer/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"

namespace mrth::test {
namespace {

constexpr std::size_t ReceiveChunkBytes = 64 * 1024;
constexpr std::uint8_t HandshakeByte = 14;

// Each byte ends in a space, 14 giving "0e ", which is why the messages in expect continue without
// one.
std::string HexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
        text += ' ';
    }
    return text;
}

}  // namespace

PeerSession::PeerSession(int fd, std::uint32_t index, ScriptedPeer& peer)
    : m_fd(fd), m_index(index), m_peer(peer) {
    // Both streams are set up at once, so packet steps can run even in a script that never calls
    // seedCiphers.
    const std::array<std::uint32_t, 4> zero{};
    m_serverCipher.Init(zero);
    m_clientCipher.Init(zero);
}

bool PeerSession::read(void* out, std::size_t n) {
    auto* next = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        // The socket is asked only when the buffer is used up, and what recv brings beyond n stays
        // for the next read. Asked for 10 with 4 buffered, this copies 4, receives perhaps 100,
        // copies 6 and keeps 94.
        if (m_inboxPosition == m_inboxEnd) {
            m_inbox.resize(ReceiveChunkBytes);
            const ssize_t received = recv(m_fd, m_inbox.data(), m_inbox.size(), 0);
            if (received < 0 && errno == EINTR) continue;
            // 0 is the client's close. Bytes already copied to out are gone from the buffer, so a
            // failed read cannot be tried again.
            if (received <= 0) return false;
            m_inboxPosition = 0;
            m_inboxEnd = static_cast<std::size_t>(received);
        }
        const std::size_t count = std::min(n, m_inboxEnd - m_inboxPosition);
        std::memcpy(next, m_inbox.data() + m_inboxPosition, count);
        m_inboxPosition += count;
        next += count;
        n -= count;
    }
    return true;
}

bool PeerSession::expect(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> got(bytes.size());
    // The full count is awaited before anything is compared, so a client that sends too little and
    // stays open blocks here instead of failing.
    if (!read(got.data(), got.size())) {
        fail("expected " + HexOf(bytes) + "but the client closed");
        return false;
    }
    if (!std::equal(got.begin(), got.end(), bytes.begin())) {
        fail("expected " + HexOf(bytes) + "got " + HexOf(got));
        return false;
    }
    return true;
}

// The state moves one draw per byte sent and carries over between sends, so the same bytes are hit
// however they are split over calls.
void PeerSession::damageSentBytes(std::uint32_t oneByteIn, std::uint64_t seed) {
    m_damageOneByteIn = oneByteIn;
    // Never 0: the generator would stay there.
    m_damageState = seed * 0x9E3779B97F4A7C15ULL + 1;
}

bool PeerSession::send(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> damaged;
    if (m_damageOneByteIn != 0) {
        // A copy is damaged because the caller's bytes belong to a step that other connections may
        // play too.
        damaged.assign(bytes.begin(), bytes.end());
        for (std::uint8_t& byte : damaged) {
            // xorshift64: the next draw picks whether and which bit.
            m_damageState ^= m_damageState << 13;
            m_damageState ^= m_damageState >> 7;
            m_damageState ^= m_damageState << 17;
            // With 1 every byte is hit, with 100 about one in a hundred. Bits 32 to 34 of the
            // state pick the bit, 0 to 7.
            if (m_damageState % m_damageOneByteIn == 0)
                byte ^= static_cast<std::uint8_t>(1u << (m_damageState >> 32 & 7));
        }
        bytes = damaged;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL a write to a closed connection would raise SIGPIPE and end the test
        // process. The call may take only part of the bytes, hence the loop.
        const ssize_t count = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

bool PeerSession::sendPacket(int type, std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> bytes;
    if (!ServerPacketEncoder::appendPacket(bytes, type, body, m_serverCipher)) {
        fail("server packet " + std::to_string(type) + " does not fit its size");
        return false;
    }
    if (!send(bytes)) return false;
    // Counted once the whole packet is handed to the socket, and without its type and length
    // bytes.
    m_peer.m_packetBodyBytes.fetch_add(body.size());
    return true;
}

bool PeerSession::readClientPacket(int& type, std::vector<std::uint8_t>& body) {
    std::uint8_t first = 0;
    if (!read(&first, 1)) return false;
    // Undoes the client's addition modulo 256: 0x05 received with a low byte of 0x0A gives 0xFB,
    // type 251. The word is drawn only after the byte came, so a close between packets leaves the
    // stream where it was.
    type = static_cast<int>((first - m_clientCipher.Next()) & 0xFF);
    // Checked before the size lookup, which knows only the table's types. Streams out of step can
    // show up here.
    if (type >= tarnwick::ClientPacketTypes) {
        fail("client packet type " + std::to_string(type) + " is outside the table");
        return false;
    }
    const int size = tarnwick::clientPacketSize(type);
    // For the two variable sizes this is only a placeholder, replaced below by the length read:
    // 0x01 0x2C gives 300.
    std::size_t length = static_cast<std::size_t>(size);
    std::uint8_t prefix[2] = {0, 0};
    if (size == tarnwick::VariableByte) {
        if (!read(prefix, 1)) return false;
        length = prefix[0];
    } else if (size == tarnwick::VariableShort) {
        if (!read(prefix, 2)) return false;
        length = static_cast<std::size_t>(prefix[0] << 8 | prefix[1]);
    }
    body.resize(length);
    return read(body.data(), length);
}

PeerSession::ReadResult PeerSession::readClientPacket(
    int& type, std::vector<std::uint8_t>& body, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Rounded up, so a wait never ends just before its deadline.
        const std::int64_t waitMilliseconds = std::max<std::int64_t>(left.count() + 1, 0);
        // poll takes an int, and a negative one would wait without end. A deadline further off
        // than that just takes another round of the loop.
        const auto bounded = static_cast<std::uint32_t>(
            std::min<std::int64_t>(waitMilliseconds, std::numeric_limits<int>::max()));
        if (waitReadable(bounded)) break;
        if (std::chrono::steady_clock::now() >= deadline) return ReadResult::Deadline;
    }
    // Closed also stands for a type outside the table, which has then been recorded as a failure.
    return readClientPacket(type, body) ? ReadResult::Packet : ReadResult::Closed;
}

bool PeerSession::waitReadable(std::uint32_t milliseconds) {
    // poll sees only the socket, so bytes already in the buffer have to be reported first.
    if (m_inboxPosition != m_inboxEnd) return true;
    pollfd watched{m_fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, static_cast<int>(milliseconds));
    } while (ready < 0 && errno == EINTR);
    // A failed poll is no wait either: the read that follows fails.
    return ready != 0;
}

// POLLRDHUP comes once the client has shut down its sending side, so a half-close counts as closed
// here.
bool PeerSession::waitClientClosed(std::uint32_t milliseconds) {
    // Not POLLIN: the bytes left unread would wake every poll.
    pollfd watched{m_fd, POLLRDHUP, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, static_cast<int>(milliseconds));
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

void PeerSession::seedCiphers(const std::array<std::uint32_t, 4>& seeds, std::uint32_t seedOffset) {
    std::array<std::uint32_t, 4> serverSeeds{};
    // The sum wraps at 32 bits: 0xFFFFFFF0 plus 50 gives 34.
    for (std::size_t i = 0; i < seeds.size(); ++i) serverSeeds[i] = seeds[i] + seedOffset;
    // Fresh generators take the place of the old ones, so both streams start at their first word
    // whatever was drawn before.
    m_clientCipher = IsaacRandom();
    m_clientCipher.Init(seeds);
    m_serverCipher = IsaacRandom();
    m_serverCipher.Init(serverSeeds);
}

// Keeps receiving so that the client's sends do not block on a full socket buffer.
void PeerSession::stall() {
    std::uint8_t dropped[4096];
    for (;;) {
        const ssize_t received = recv(m_fd, dropped, sizeof dropped, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return;
    }
}

void PeerSession::trickle(std::uint8_t byte, std::uint32_t intervalMilliseconds) {
    for (;;) {
        // Whatever the client sends is dropped; a close ends the trickle.
        if (m_inboxPosition != m_inboxEnd) {
            // Has to be emptied first: waitReadable returns true while the buffer holds anything,
            // and the recv below could then block with no byte sent.
            m_inboxPosition = m_inboxEnd;
            continue;
        }
        if (waitReadable(intervalMilliseconds)) {
            std::uint8_t dropped[4096];
            const ssize_t received = recv(m_fd, dropped, sizeof dropped, 0);
            if (received < 0 && errno == EINTR) continue;
            if (received <= 0) return;
            continue;
        }
        // Reached only when the wait ran out with nothing received; anything received starts a new
        // wait.
        if (!send({&byte, 1})) return;
    }
}

// The client reads what was sent and then the end of the stream, while this side can still read.
// Later sends fail.
void PeerSession::halfClose() {
    shutdown(m_fd, SHUT_WR);
}

// Shuts down both directions but does not release the descriptor.
void PeerSession::close() {
    shutdown(m_fd, SHUT_RDWR);
}

void PeerSession::mark(const std::string& name) {
    m_peer.recordMark(name);
}

// Only records; the script ends because the calling method then returns false.
void PeerSession::fail(const std::string& what) {
    m_peer.recordFailure("connection " + std::to_string(m_index) + ": " + what);
}

namespace peer {

PeerStep expectBytes(std::vector<std::uint8_t> bytes) {
    // The step owns its bytes and only reads them, since several connections may run the same step
    // at once.
    return [bytes = std::move(bytes)](PeerSession& session) { return session.expect(bytes); };
}

PeerStep expectHandshake() {
    return expectBytes({HandshakeByte});
}

PeerStep sendBytes(std::vector<std::uint8_t> bytes) {
    return [bytes = std::move(bytes)](PeerSession& session) { return session.send(bytes); };
}

PeerStep handshake(std::uint64_t serverKey) {
    return [serverKey](PeerSession& session) {
        const std::uint8_t hello = HandshakeByte;
        // The key goes out only after the right handshake byte; otherwise the step is false and
        // the script ends.
        return session.expect({&hello, 1}) && session.send(LoginReplyEncoder::handshake(serverKey));
    };
}

PeerStep seedCiphers(std::array<std::uint32_t, 4> seeds, std::uint32_t seedOffset) {
    return [seeds, seedOffset](PeerSession& session) {
        session.seedCiphers(seeds, seedOffset);
        return true;
    };
}

PeerStep sendPacket(int type, std::vector<std::uint8_t> body) {
    return [type, body = std::move(body)](PeerSession& session) {
        return session.sendPacket(type, body);
    };
}

PeerStep stall() {
    return [](PeerSession& session) {
        // Returns only once the connection is over, so the step is false and steps after it do not
        // run.
        session.stall();
        return false;
    };
}

PeerStep trickle(std::uint8_t byte, std::uint32_t intervalMilliseconds) {
    return [byte, intervalMilliseconds](PeerSession& session) {
        session.trickle(byte, intervalMilliseconds);
        return false;
    };
}

PeerStep halfClose() {
    return [](PeerSession& session) {
        session.halfClose();
        return true;
    };
}

PeerStep close() {
    return [](PeerSession& session) {
        session.close();
        return false;
    };
}

PeerStep mark(std::string name) {
    return [name = std::move(name)](PeerSession& session) {
        session.mark(name);
        return true;
    };
}

}  // namespace peer

std::unique_ptr<ScriptedPeer> ScriptedPeer::Start(std::vector<PeerScript> scripts,
                                                  std::string& error) {
    std::unique_ptr<ScriptedPeer> peer(new ScriptedPeer(std::move(scripts)));
    peer->m_listener = LoopbackListener::Start(
        0, "PeerAccept", "PeerSession",
        [raw = peer.get()](int fd, std::uint32_t index, int) { raw->serve(fd, index); }, error);
    if (peer->m_listener == nullptr) return nullptr;
    return peer;
}

ScriptedPeer::~ScriptedPeer() {
    // Connection threads still use the scripts, the mutex and the records, so they are joined
    // before those are destroyed.
    stop();
}

std::string ScriptedPeer::hostAndPort() const {
    return "127.0.0.1:" + std::to_string(port());
}

void ScriptedPeer::stop() {
    // The listener is null when Start failed, and the destructor still comes through here.
    if (m_listener) m_listener->Stop();
}

void ScriptedPeer::serve(int fd, std::uint32_t index) {
    // With no scripts the index below would be 0 - 1, far outside the vector.
    if (m_scripts.empty()) return;
    // Connections count from 1: with three scripts connection 2 plays entry 1, and connection 5
    // plays entry 2, the last.
    const PeerScript& script = m_scripts[std::min<std::size_t>(index, m_scripts.size()) - 1];
    PeerSession session(fd, index, *this);
    for (const PeerStep& step : script) {
        if (!step(session)) return;
    }
}

bool ScriptedPeer::waitForMark(std::string_view name, std::uint32_t count,
                               std::uint32_t timeoutMilliseconds) {
    std::unique_lock lock(m_mutex);
    // The condition is checked before waiting, so a mark reached earlier counts at once. Counts
    // are not reset: waiting for a second arrival takes count 2, not another call with 1.
    return m_marked.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [&] {
        const auto found = m_marks.find(name);
        return found != m_marks.end() && found->second >= count;
    });
}

std::uint32_t ScriptedPeer::markCount(std::string_view name) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_marks.find(name);
    return found == m_marks.end() ? 0 : found->second;
}

std::vector<std::string> ScriptedPeer::failures() const {
    const std::lock_guard lock(m_mutex);
    // A copy, so the test can go through it while connections add more.
    return m_failures;
}

void ScriptedPeer::recordMark(const std::string& name) {
    const std::lock_guard lock(m_mutex);
    ++m_marks[name];
    // All waiters wake, as each may wait for another name or count.
    m_marked.notify_all();
}

// Does not wake waitForMark: after a failure that ends the script, a wait for a later mark runs to
// its timeout.
void ScriptedPeer::recordFailure(std::string what) {
    const std::lock_guard lock(m_mutex);
    m_failures.push_back(std::move(what));
}

}  // namespace mrth::test
