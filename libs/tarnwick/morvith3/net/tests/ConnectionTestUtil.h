#pragma once
// Helpers of the connection tests: the test login's values, the logic
// thread's side of a login (waiting on the connection rather than
// sleeping), and the peer's side of one.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scriptedpeer/LoginReplyEncoder.h"
#include "scriptedpeer/ScriptedPeer.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/ServerConnection.h"

namespace mrth::tarnwick::test {

using Bytes = std::vector<std::uint8_t>;
using mrth::test::PeerScript;
using mrth::test::PeerSession;
using mrth::test::PeerStep;
using mrth::test::ScriptedPeer;

constexpr std::array<std::uint32_t, 4> TestSeeds{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};
constexpr std::uint64_t TestServerKey = 0x1122334455667788ull;
constexpr std::uint32_t TestSeedOffset = 4321;
// Longest a helper waits for the connection before it fails the test.
constexpr std::uint64_t TestWaitSeconds = 60;

inline ServerConnectionSettings TestSettings(std::uint32_t loginTimeoutMilliseconds = 30000) {
    ServerConnectionSettings settings;
    settings.seedOffset = TestSeedOffset;
    settings.loginTimeoutMilliseconds = loginTimeoutMilliseconds;
    return settings;
}

inline Bytes TestBlock() {
    return {'l', 'o', 'g', 'i', 'n', ' ', 'b', 'l', 'o', 'c', 'k'};
}

inline std::unique_ptr<LoginRequest> ConnectRequest(const std::string& address) {
    auto request = std::make_unique<LoginRequest>();
    request->serverAddress = address;
    request->step = LoginStep::Connect;
    return request;
}

// The request, now at step 1 with the test seeds and block.
inline void PrepareBlock(LoginRequest& request) {
    const Bytes block = TestBlock();
    request.step = LoginStep::SendBlock;
    request.seeds = TestSeeds;
    request.loginBlock = Buffer(block.size());
    request.loginBlock.appendBytes(block.data(), block.size());
}

inline std::chrono::steady_clock::time_point TestDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(TestWaitSeconds);
}

// The request handed back, or null when it does not come back in time.
inline std::unique_ptr<LoginRequest> AwaitLoginResult(ServerConnection& connection) {
    const auto deadline = TestDeadline();
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto request = connection.takeLoginResult()) return request;
        if (connection.getState() != ServerConnection::LoggingIn) return nullptr;
        (void)connection.waitIncoming(100'000'000);
    }
    ADD_FAILURE() << "no login result";
    return nullptr;
}

inline std::unique_ptr<LoginRequest> RunStep(ServerConnection& connection,
                                             std::unique_ptr<LoginRequest> request) {
    if (!connection.beginLogin(request)) {
        ADD_FAILURE() << "the connection refused the request in state " << connection.getState();
        return nullptr;
    }
    return AwaitLoginResult(connection);
}

// Connect and handshake, then the block and the response; the request as
// the last step handed it back (null when a step did not come back).
inline std::unique_ptr<LoginRequest> LogIn(ServerConnection& connection, const std::string& address,
                                           bool sessionStrings = false) {
    auto request = RunStep(connection, ConnectRequest(address));
    if (request == nullptr || request->step != LoginOutcome::HandshakeDone) return request;
    EXPECT_EQ(request->serverKey, TestServerKey);
    PrepareBlock(*request);
    request->sessionStringsWanted = sessionStrings;
    return RunStep(connection, std::move(request));
}

// The next server packet; false when the connection leaves Connected first.
inline bool AwaitPacket(ServerConnection& connection, InboundPacket& packet) {
    const auto deadline = TestDeadline();
    while (std::chrono::steady_clock::now() < deadline) {
        if (connection.receive(packet)) return true;
        if (connection.getState() != ServerConnection::Connected) return false;
        (void)connection.waitIncoming(100'000'000);
    }
    ADD_FAILURE() << "no packet";
    return false;
}

// Receives and drops packets until the reader's end has been met.
inline void AwaitReaderEnd(ServerConnection& connection) {
    InboundPacket packet;
    while (AwaitPacket(connection, packet)) packet.freeBody();
}

// A step that sends what make builds with the session (its ciphers).
inline PeerStep SendMade(std::function<Bytes(PeerSession&)> make) {
    return [make = std::move(make)](PeerSession& session) { return session.send(make(session)); };
}

// Reply 2 with the given fields.
inline PeerStep SendLoggedIn(mrth::test::LoginReplyFields fields = {}) {
    return SendMade([fields = std::move(fields)](PeerSession& session) {
        return mrth::test::LoginReplyEncoder::loggedIn(fields, session.serverCipher());
    });
}

// The server's side of a login up to the reply: handshake, the ciphers
// seeded, the block expected; then the given steps.
inline PeerScript LoginScript(std::vector<PeerStep> after) {
    PeerScript script{mrth::test::peer::handshake(TestServerKey),
                      mrth::test::peer::seedCiphers(TestSeeds, TestSeedOffset),
                      mrth::test::peer::expectBytes(TestBlock())};
    script.insert(script.end(), after.begin(), after.end());
    return script;
}

inline std::unique_ptr<ScriptedPeer> StartPeer(std::vector<PeerScript> scripts) {
    std::string error;
    auto peer = ScriptedPeer::Start(std::move(scripts), error);
    EXPECT_NE(peer, nullptr) << error;
    return peer;
}

inline void ExpectNoPeerFailures(const ScriptedPeer& peer) {
    for (const std::string& failure : peer.failures()) ADD_FAILURE() << failure;
}

}  // namespace mrth::tarnwick::test
