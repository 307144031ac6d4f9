// What a game server sends once the login has succeeded, read by the
// connection's own reader thread off a loopback socket: a scripted peer
// plays the handshake, takes the login block, answers logged in and then
// sends the input and closes. The logic side takes every packet the reader
// queues until the reader's end; whatever the bytes, the reader frames no
// packet past them and ends, and the connection closes and joins.
//
// Layout: the bytes after the login reply, packet types enciphered with the
// server's stream as it stands after the reply (ServerReaderLogin.h).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scriptedpeer/ScriptedPeer.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/net/fuzz/ServerReaderLogin.h"

namespace {

using namespace mrth::tarnwick;
namespace login = mrth::test::serverreader;

// Bounds every wait of one input: a connection that does not end by then
// is a hang, and the run stops there.
constexpr auto InputDeadline = std::chrono::seconds(20);

std::mutex g_inputMutex;
std::vector<std::uint8_t> g_input;

mrth::test::ScriptedPeer& Peer() {
    static const std::unique_ptr<mrth::test::ScriptedPeer> peer = [] {
        using namespace mrth::test::peer;
        mrth::test::PeerScript script{
            handshake(login::ServerKey), seedCiphers(login::LoginSeeds, login::SeedOffset),
            expectBytes(login::LoginBlock()),
            [](mrth::test::PeerSession& session) {
                std::vector<std::uint8_t> bytes =
                    mrth::test::LoginReplyEncoder::loggedIn(login::LoginReply(), session.serverCipher());
                {
                    const std::lock_guard lock(g_inputMutex);
                    bytes.insert(bytes.end(), g_input.begin(), g_input.end());
                }
                static_cast<void>(session.send(bytes));
                return true;
            },
            close()};
        std::string error;
        auto made = mrth::test::ScriptedPeer::Start({script}, error);
        if (!made) __builtin_trap();
        return made;
    }();
    return *peer;
}

std::unique_ptr<LoginRequest> RunStep(ServerConnection& connection,
                                      std::unique_ptr<LoginRequest> request,
                                      std::chrono::steady_clock::time_point deadline) {
    if (!connection.beginLogin(request)) return nullptr;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto done = connection.takeLoginResult()) return done;
        if (connection.getState() != ServerConnection::LoggingIn) return nullptr;
        static_cast<void>(connection.waitIncoming(50'000'000));
    }
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        const std::lock_guard lock(g_inputMutex);
        g_input.assign(data, data + size);
    }
    const auto deadline = std::chrono::steady_clock::now() + InputDeadline;
    ServerConnectionSettings settings;
    settings.seedOffset = login::SeedOffset;
    settings.loginTimeoutMilliseconds = 10000;
    ServerConnection connection(settings);
    auto request = std::make_unique<LoginRequest>();
    request->serverAddress = Peer().hostAndPort();
    request->step = LoginStep::Connect;
    request = RunStep(connection, std::move(request), deadline);
    if (!request || request->step != LoginOutcome::HandshakeDone) __builtin_trap();
    const std::vector<std::uint8_t> block = login::LoginBlock();
    request->step = LoginStep::SendBlock;
    request->seeds = login::LoginSeeds;
    request->loginBlock = Buffer(block.size());
    request->loginBlock.appendBytes(block.data(), block.size());
    request = RunStep(connection, std::move(request), deadline);
    if (!request || request->step != LoginOutcome::LoggedIn) __builtin_trap();
    request->firstPacket.freeBody();

    // Every packet until the reader's end.
    for (;;) {
        InboundPacket packet;
        if (connection.receive(packet)) {
            static_cast<void>(packet.body().readUnsignedByte());
            packet.freeBody();
            continue;
        }
        if (connection.getState() != ServerConnection::Connected) break;
        if (std::chrono::steady_clock::now() >= deadline) __builtin_trap();
        static_cast<void>(connection.waitIncoming(50'000'000));
    }
    connection.close();
    return 0;
}
