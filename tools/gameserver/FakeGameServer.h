#pragma once
// A game server for the login's tests and for trying the client by hand, on
// the scripted peer (127.0.0.1, a port the system picks). Each connection
// does the handshake, decodes the login block with the test private key and
// the seeds, and answers with the replies of its script (connection n plays
// script n, later ones the last): any reply code with scripted fields. A
// login that succeeds then streams the scripted server packets, enciphered
// with the server's stream and framed by the server table, and records the
// client's packets, deciphered and split by the client table. Console
// lines (client packet 41) are answered with a game message of type 99
// holding the line (its first 252 bytes: what the message carries), unless
// the server takes session commands: "logout" is answered with the logout
// packet and "drop" closes the connection without a word. A reconnect
// block whose previous seeds are those of a block it let in can be
// answered with the reconnect reply. A world hook, when set, keeps a world
// for each logged-in connection: it hears the login, every client packet
// and a cycle of its own, and answers with server packets (the sample
// world's game server is one).
//
// Secrets of the blocks stay in the records; the echo masks them.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gameserver/LoginBlockDecoder.h"
#include "scriptedpeer/LoginReplyEncoder.h"
#include "scriptedpeer/ScriptedPeer.h"

namespace mrth::test {

struct FakeReply {
    // Silence and Close come instead of the reply; StallPartWay and
    // ClosePartWay send the reply's first half, then stay silent (its
    // socket open) or close.
    enum class Fault { None, Silence, Close, StallPartWay, ClosePartWay };

    int code = 2;             // 2, 15, 21, 29, 64 have their fields; others are one byte
    LoginReplyFields fields;  // 2
    std::vector<std::uint8_t> reconnectBody;  // 15
    std::uint8_t waitSteps = 0;               // 21
    std::array<std::string, 3> lines;         // 29
    std::string sessionText;                  // 64
    std::uint64_t userId = 0;                 // 64
    bool sessionStrings = false;              // 64: four strings first
    Fault fault = Fault::None;
};

struct FakeConnectionScript {
    // The handshake is refused (status 1) when set.
    bool refuseHandshake = false;
    // Replies after the block, in order (64 then 2, for example).
    std::vector<FakeReply> replies{FakeReply{}};
    // Server packets after a successful login: type and body.
    std::vector<std::pair<int, std::vector<std::uint8_t>>> packets;
};

// Credentials a login block must carry to be let in: the kind byte and,
// when not empty, the secret (password or token) and the login name.
struct FakeAccount {
    int credentialKind = 0;
    std::string secret;
    std::string loginName;
};

struct ClientPacketRecord {
    int type = 0;
    std::vector<std::uint8_t> body;
};

// Server packets (type, body) a server sends back.
using ServerPackets = std::vector<std::pair<int, std::vector<std::uint8_t>>>;
// What the server sends back for one client packet of a logged-in
// connection, given the connection's login block; nothing for most. Runs
// on the connection's thread.
using ClientPacketAnswer =
    std::function<ServerPackets(const ClientPacketRecord&, const DecodedLoginBlock&)>;

// What a world answers: packets to send, and lines for the echo.
struct WorldAnswer {
    ServerPackets packets;
    std::vector<std::string> notes;
};

// What a world learns of a login once its packets went out.
struct WorldLogin {
    std::int32_t localIndex = 0;
    DecodedLoginBlock block;
    // The packets sent since the login reply, in order.
    ServerPackets sent;
    // A reconnect: the client kept its region and what stands in it, and
    // has only its local player placed anew.
    bool reconnected = false;
};

// A game world kept for one logged-in connection, on the connection's
// thread: told of the login, each client packet and each cycle, it
// answers with server packets.
class WorldSession {
public:
    virtual ~WorldSession() = default;
    virtual WorldAnswer loggedIn(const WorldLogin& login) = 0;
    virtual WorldAnswer clientPacket(const ClientPacketRecord& packet) = 0;
    virtual WorldAnswer cycle() = 0;
};

struct WorldHook {
    // One session per logged-in connection; none when empty.
    std::function<std::unique_ptr<WorldSession>()> open;
    std::uint32_t cycleMilliseconds = 600;
};

class FakeGameServer {
public:
    static constexpr std::uint64_t DefaultServerKey = 0x1122334455667788ULL;
    // The value the client's packet 93 carries, agreed with the client's
    // settings.
    static constexpr std::uint32_t WindowModeValue = 0x5EA1C0DE;

    struct Options {
        std::vector<FakeConnectionScript> scripts{FakeConnectionScript{}};
        std::uint64_t serverKey = DefaultServerKey;
        std::uint32_t seedOffset = 0x4D525448;
        bool echo = false;  // one line per event on standard output
        // After a login into the sample region, packet 36 this makes of the
        // local player's index and the login's name (its appearance, say),
        // before the scripted packets; none when empty.
        std::function<std::vector<std::uint8_t>(std::int32_t localIndex,
                                                const std::string& loginName)>
            localPlayerUpdate;
        // Empty: every block is let in. Otherwise a block matching none of
        // these is answered 3 (invalid credentials) instead of its script.
        std::vector<FakeAccount> accounts;
        // Sent on every connection once its client has loaded its first
        // region (client packet 15), as a server tells what lies around
        // the player: a region build drops zone updates that came before.
        std::vector<std::pair<int, std::vector<std::uint8_t>>> afterRegionLoaded;
        // Asked in order for every client packet; all their packets are sent.
        std::vector<ClientPacketAnswer> answers;
        // Made for the connection's login block (its name) and sent after
        // the scripted packets of a successful login: what the server keeps
        // of the player (its lists, ...).
        std::function<ServerPackets(const DecodedLoginBlock&)> afterLogin;
        // Logged in, the server's tick (packet 11) this often, as a game
        // server speaks every tick (0: only what is scripted or answered).
        std::uint32_t tickMilliseconds = 0;
        // A world that answers the logged-in client after all the above.
        WorldHook world;
        // The server's time moves only by step(): no tick and no world
        // cycle comes by the clock, each step makes a tick (when
        // tickMilliseconds is not 0) and a cycle when asked. For a test
        // that steps the client frame by frame.
        bool steppedTime = false;
        // The console lines "logout" (answered with the logout packet,
        // reason 1) and "drop" (the connection closed) end the session as a
        // server's own commands do.
        bool sessionCommands = false;
        // A reconnect block (type 18) whose previous seeds are a block's
        // this server let in is answered with the reconnect reply and the
        // sample login stream of the script's local player, in place of
        // the script's replies; the session goes on without the scripted
        // packets, its world told of the reconnect. Any other reconnect
        // block is refused.
        bool answerReconnects = false;
        // The sample login stream's region carries keys with a bit changed
        // in each: a damaged region packet, whose location groups do not
        // decode.
        bool damagedRegionKeys = false;
        // The connection closes without a word once its client sends a
        // packet of this type (36: the keep-alive of a region load, so the
        // close comes while the client loads); -1: never.
        int closeOnClientPacket = -1;
        // Everything sent after the handshake reply has one bit flipped in
        // about one byte in this many (0: nothing), seeded by this seed and
        // the connection's number.
        std::uint32_t damageOneByteIn = 0;
        std::uint64_t damageSeed = 0;
    };
    static constexpr const char* LogoutCommand = "logout";
    static constexpr const char* DropCommand = "drop";
    static constexpr std::uint32_t GameTickMilliseconds = 600;

    // The one-byte reply to credentials no account holds.
    static constexpr std::uint8_t InvalidCredentialsReply = 3;

    // Null, with the reason in error, when it cannot listen.
    static std::unique_ptr<FakeGameServer> Start(Options options, std::string& error);
    ~FakeGameServer();

    // The test public key as the client's settings take it (hexadecimal).
    static std::string PublicExponentHex();
    static std::string PublicModulusHex();

    std::uint16_t port() const { return m_peer->port(); }
    std::string hostAndPort() const { return m_peer->hostAndPort(); }
    std::uint32_t connectionCount() const { return m_peer->connectionCount(); }

    // Waits until count blocks were decoded; false after the time given.
    bool waitForBlocks(std::size_t count, std::uint32_t timeoutMilliseconds = 30000);
    std::vector<DecodedLoginBlock> blocks() const;
    // Waits until a client packet of the type was recorded.
    bool waitForClientPacket(int type, std::uint32_t timeoutMilliseconds = 30000);
    std::vector<ClientPacketRecord> clientPackets() const;
    // What went wrong on the server's side (undecodable blocks, ...).
    std::vector<std::string> failures() const;
    // The echo of Options, turned on or off while serving.
    void setEcho(bool on) { m_echo = on; }
    // Server packets (type, body) a connection sends once, as soon as its
    // client has sent client packets of the given types in that order
    // (others may come between them). Each further call adds a step whose
    // types are counted from the packet after the previous step was sent.
    void sendAfterClientPackets(std::vector<int> types,
                                std::vector<std::pair<int, std::vector<std::uint8_t>>> packets);
    void stop();

    // Stepped time: asks the logged-in connection for one more step: the
    // tick, and with worldCycle the world's cycle after it. stepsMade
    // reaches stepsAsked once it has sent them.
    void step(bool worldCycle);
    std::uint64_t stepsAsked() const { return m_ticksAsked.load() + m_cyclesAsked.load(); }
    std::uint64_t stepsMade() const { return m_ticksMade.load() + m_cyclesMade.load(); }
    // Stepped time: a logged-in connection waits for its client with
    // nothing of it left unread and no step owed, everything it sent
    // framed in packets whose bodies total packetBodyBytesSent.
    bool idle() const { return m_idle.load(); }
    std::uint64_t packetBodyBytesSent() const;
    // Logged-in connections: the client packets read so far, in bytes as
    // their client framed them (type, length, body).
    std::uint64_t clientPacketBytesRead() const { return m_clientBytesRead.load(); }

private:
    explicit FakeGameServer(Options options)
        : m_options(std::move(options)), m_echo(m_options.echo) {}
    bool serve(PeerSession& session);
    // After a login: client packets and their answers, the tick and the
    // world's cycles, until the client closes or a send fails.
    bool serveLoggedIn(PeerSession& session, const DecodedLoginBlock& block,
                       WorldSession* world);
    bool sendWorldAnswer(PeerSession& session, const WorldAnswer& answer);
    // The reply's bytes, whole (taking words of the server stream as the
    // client will).
    static std::vector<std::uint8_t> replyBytes(PeerSession& session, const FakeReply& reply,
                                                bool damagedRegionKeys);
    // A reconnect block: the reconnect reply, then the session as after a
    // login (or false when the block names no session this server began).
    bool serveReconnect(PeerSession& session, const FakeConnectionScript& script,
                        const DecodedLoginBlock& block);
    // A console line the client could not run is a server command: the
    // answer is a game message of type 99 holding the line. False when the
    // answer could not be sent.
    bool answerConsoleLine(PeerSession& session, const ClientPacketRecord& packet);
    void record(DecodedLoginBlock block);
    void recordPacket(ClientPacketRecord packet);
    void echo(const std::string& line) const;
    bool admits(const DecodedLoginBlock& block) const;

    const Options m_options;
    std::atomic<bool> m_echo;
    mutable std::mutex m_mutex;
    struct TriggerStep {
        std::vector<int> types;
        std::vector<std::pair<int, std::vector<std::uint8_t>>> packets;
    };
    std::vector<TriggerStep> m_triggerSteps;
    std::condition_variable m_changed;
    std::vector<DecodedLoginBlock> m_blocks;
    // The seeds of every block let in, for the reconnects that name them.
    std::vector<std::array<std::uint32_t, 4>> m_sessionSeeds;
    std::vector<ClientPacketRecord> m_packets;
    std::mutex m_stepMutex;
    std::atomic<std::uint64_t> m_ticksAsked{0};
    std::atomic<std::uint64_t> m_cyclesAsked{0};
    std::atomic<std::uint64_t> m_ticksMade{0};
    std::atomic<std::uint64_t> m_cyclesMade{0};
    std::atomic<bool> m_idle{false};
    std::atomic<std::uint64_t> m_clientBytesRead{0};
    std::unique_ptr<ScriptedPeer> m_peer;
};

}  // namespace mrth::test
