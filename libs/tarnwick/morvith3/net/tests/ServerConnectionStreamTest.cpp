// A logged-in session against the scripted peer: server packets framed and
// handed over in order, client packets sealed and sent in order, the
// reader's end, and nothing sent or received outside the session.
#include <gtest/gtest.h>

#include <memory>

#include "ConnectionTestUtil.h"
#include "core/Clock.h"
#include "core/IsaacRandom.h"
#include "scriptedpeer/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/net/PacketBufferPools.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::LoginReplyFields;
using mrth::test::ServerPacketEncoder;
using namespace mrth::test::peer;
using namespace test;

// A client packet of fixed size 4: the sequence number as its body.
constexpr int SequencePacketType = 9;

// Reply 2 with a first packet of a fixed empty body.
PeerStep SendLoggedInFirst11() {
    LoginReplyFields fields;
    fields.firstPacketType = 11;
    return SendLoggedIn(fields);
}

// Server packet number i of a stream: types and sizes of every kind.
struct StreamPacket {
    int type;
    Bytes body;
};
StreamPacket StreamPacketAt(std::uint32_t i) {
    const std::uint8_t tag = static_cast<std::uint8_t>(i);
    switch (i % 4) {
        case 0:
            return {2, Bytes(14, tag)};  // fixed
        case 1:
            return {20, Bytes(i % 7, tag)};  // one-byte length
        case 2:
            return {0, Bytes(300 + i % 11, tag)};  // two-byte length
        default:
            return {70, Bytes(1 + i % 20, tag)};  // enciphered body
    }
}

PeerStep SendStream(std::uint32_t count) {
    return SendMade([count](PeerSession& session) {
        Bytes bytes;
        for (std::uint32_t i = 0; i < count; ++i) {
            const StreamPacket packet = StreamPacketAt(i);
            (void)ServerPacketEncoder::appendPacket(bytes, packet.type, packet.body,
                                                    session.serverCipher());
        }
        return bytes;
    });
}

PeerStep ExpectSequence(std::uint32_t count) {
    return [count](PeerSession& session) {
        for (std::uint32_t i = 0; i < count; ++i) {
            int type = -1;
            Bytes body;
            if (!session.readClientPacket(type, body)) {
                session.fail("client packet " + std::to_string(i) + " missing");
                return false;
            }
            const Bytes expected{static_cast<std::uint8_t>(i >> 24),
                                 static_cast<std::uint8_t>(i >> 16),
                                 static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
            if (type != SequencePacketType || body != expected) {
                session.fail("client packet " + std::to_string(i) + " out of order");
                return false;
            }
        }
        session.mark("sequence received");
        return true;
    };
}

void ExpectStreamPacket(InboundPacket& packet, std::uint32_t i) {
    const StreamPacket expected = StreamPacketAt(i);
    ASSERT_EQ(packet.type(), expected.type) << "packet " << i;
    Buffer& body = packet.body();
    ASSERT_EQ(body.capacity(), expected.body.size()) << "packet " << i;
    EXPECT_EQ(Bytes(body.data(), body.data() + body.capacity()), expected.body) << "packet " << i;
}

bool SendSequence(ServerConnection& connection, PacketBufferPools& pools, std::uint32_t i) {
    OutboundPacket packet(SequencePacketType, pools);
    packet.buffer().writeInt(static_cast<std::int32_t>(i));
    return connection.send(packet);
}

TEST(ServerConnectionStream, LogsInStreamsAThousandPacketsBothWaysClosesAndEnds) {
    constexpr std::uint32_t Count = 1000;
    const auto peer = StartPeer(
        {LoginScript({SendLoggedInFirst11(), SendStream(Count), ExpectSequence(Count), stall()})});
    ASSERT_NE(peer, nullptr);
    PacketBufferPools pools;
    {
        ServerConnection connection(TestSettings());
        const auto request = LogIn(connection, peer->hostAndPort());
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
        EXPECT_EQ(request->firstPacket.type(), 11);
        for (std::uint32_t i = 0; i < Count; ++i) {
            InboundPacket packet;
            ASSERT_TRUE(AwaitPacket(connection, packet)) << "packet " << i;
            ExpectStreamPacket(packet, i);
            ASSERT_TRUE(SendSequence(connection, pools, i));
        }
        ASSERT_TRUE(peer->waitForMark("sequence received"));
        // A sent packet comes back once the writer has counted it. A buffer
        // made while all pooled ones were out is not counted as lent, so the
        // lent count can reach 0 with packets still on the way: wait for the
        // bytes too (20 s at most).
        for (int wait = 0;
             wait < 200 && (connection.bytesSent() < Count * 5u || pools.small().lentCount() > 0);
             ++wait) {
            InboundPacket none;
            ASSERT_FALSE(connection.receive(none));
            (void)connection.waitIncoming(100'000'000);
        }
        EXPECT_GT(connection.bytesReceived(), 0u);
        EXPECT_EQ(connection.bytesSent(), Count * 5u);
        connection.close();
        AwaitReaderEnd(connection);
        EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    }
    EXPECT_EQ(pools.small().lentCount(), 0) << "every sent buffer is back";
    ExpectNoPeerFailures(*peer);
}

TEST(ServerConnectionStream, FramesEveryKindExactlyAndEndsOnAnUnknownType) {
    struct Packet {
        int type;
        Bytes body;
        ServerPacketEncoder::TypeBytes form;
    };
    const std::vector<Packet> packets{
        {2, Bytes(14, 1), ServerPacketEncoder::TypeBytes::Shortest},
        {20, Bytes(255, 2), ServerPacketEncoder::TypeBytes::Shortest},
        {20, {}, ServerPacketEncoder::TypeBytes::Shortest},
        {0, Bytes(5000, 3), ServerPacketEncoder::TypeBytes::Shortest},
        {5, Bytes(6, 4), ServerPacketEncoder::TypeBytes::Two},
        {70, Bytes(40, 5), ServerPacketEncoder::TypeBytes::Shortest},
        {71, Bytes(18, 6), ServerPacketEncoder::TypeBytes::Shortest},
    };
    const auto peer = StartPeer({LoginScript(
        {SendLoggedInFirst11(), SendMade([&packets](PeerSession& session) {
             Bytes bytes;
             for (const Packet& packet : packets) {
                 (void)ServerPacketEncoder::appendPacket(bytes, packet.type, packet.body,
                                                         session.serverCipher(), packet.form);
             }
             ServerPacketEncoder::appendType(bytes, 0x110, session.serverCipher());
             return bytes;
         }),
         stall()})});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings());
    const auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
    for (const Packet& expected : packets) {
        InboundPacket packet;
        ASSERT_TRUE(AwaitPacket(connection, packet));
        EXPECT_EQ(packet.type(), expected.type);
        ASSERT_EQ(packet.body().capacity(), expected.body.size());
        EXPECT_EQ(Bytes(packet.body().data(), packet.body().data() + expected.body.size()),
                  expected.body);
    }
    // The unknown type ends the reader; meeting its end returns to Idle.
    InboundPacket packet;
    EXPECT_FALSE(AwaitPacket(connection, packet));
    EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    ExpectNoPeerFailures(*peer);
}

TEST(ServerConnectionStream, NothingIsSentOrReceivedOutsideTheSession) {
    const auto peer =
        StartPeer({LoginScript({SendLoggedInFirst11(), sendPacket(2, Bytes(14, 9)), close()})});
    ASSERT_NE(peer, nullptr);
    PacketBufferPools pools;
    ServerConnection connection(TestSettings());
    OutboundPacket early(SequencePacketType, pools);
    early.buffer().writeInt(1);
    EXPECT_FALSE(connection.send(early)) << "before any login";
    EXPECT_FALSE(early.isSealed()) << "the caller keeps the packet as it was";
    EXPECT_EQ(early.buffer().position(), 5u);
    InboundPacket packet;
    EXPECT_FALSE(connection.receive(packet));

    const auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
    // The peer closes after one packet: the reader ends, the session too.
    AwaitReaderEnd(connection);
    EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    EXPECT_FALSE(connection.send(early)) << "after the session";
    EXPECT_FALSE(connection.receive(packet));
    EXPECT_EQ(pools.small().lentCount(), 1) << "still the caller's";
}

// The reader's end is known at once, while the packets it framed before it
// still wait to be read and the state is still Connected (a client that
// reads no packets for a while must still see the session end); reading
// them meets the end. A new login clears it.
TEST(ServerConnectionStream, TheReadersEndIsKnownBeforeItsLastPacketsAreRead) {
    const auto peer = StartPeer({LoginScript({SendLoggedInFirst11(), sendPacket(2, Bytes(14, 7)),
                                              sendPacket(2, Bytes(14, 8)), close()}),
                                 LoginScript({SendLoggedInFirst11(), stall()})});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings());
    EXPECT_FALSE(connection.readerEnded());
    auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
    for (int slice = 0; slice < 1000 && !connection.readerEnded(); ++slice)
        (void)connection.waitIncoming(10'000'000);
    ASSERT_TRUE(connection.readerEnded());
    EXPECT_EQ(connection.getState(), ServerConnection::Connected);
    for (const std::uint8_t tag : {7, 8}) {
        InboundPacket packet;
        ASSERT_TRUE(AwaitPacket(connection, packet));
        EXPECT_EQ(packet.body().data()[0], tag);
        packet.freeBody();
    }
    AwaitReaderEnd(connection);
    EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    EXPECT_TRUE(connection.readerEnded());

    request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
    EXPECT_FALSE(connection.readerEnded());
    connection.close();
    AwaitReaderEnd(connection);
    ExpectNoPeerFailures(*peer);
}

// A packet whose successor is still on its way is handed over before the
// reader waits for the rest: the peer sends the remainder only once the
// client has answered the first.
TEST(ServerConnectionStream, APacketIsHandedOverWhileTheNextIsStillOnItsWay) {
    const Bytes first(14, 7);
    const Bytes second(300, 8);
    auto rest = std::make_shared<Bytes>();
    const auto peer = StartPeer({LoginScript(
        {SendLoggedInFirst11(), SendMade([&first, &second, rest](PeerSession& session) {
             Bytes bytes;
             (void)ServerPacketEncoder::appendPacket(bytes, 2, first, session.serverCipher());
             (void)ServerPacketEncoder::appendPacket(bytes, 0, second, session.serverCipher());
             // The second packet's type, length and part of its body now.
             const auto cut = bytes.end() - 200;
             rest->assign(cut, bytes.end());
             bytes.erase(cut, bytes.end());
             return bytes;
         }),
         [](PeerSession& session) {
             int type = -1;
             Bytes body;
             if (!session.readClientPacket(type, body) || type != SequencePacketType) {
                 session.fail("no answer to the first packet");
                 return false;
             }
             return true;
         },
         SendMade([rest](PeerSession&) { return *rest; }), stall()})});
    ASSERT_NE(peer, nullptr);
    PacketBufferPools pools;
    ServerConnection connection(TestSettings());
    const auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
    InboundPacket packet;
    ASSERT_TRUE(AwaitPacket(connection, packet));
    EXPECT_EQ(packet.type(), 2);
    ASSERT_TRUE(SendSequence(connection, pools, 0));
    InboundPacket next;
    ASSERT_TRUE(AwaitPacket(connection, next));
    EXPECT_EQ(next.type(), 0);
    ASSERT_EQ(next.body().capacity(), second.size());
    EXPECT_EQ(Bytes(next.body().data(), next.body().data() + second.size()), second);
    ExpectNoPeerFailures(*peer);
}

// A server that stops in the middle of a packet after the login, its
// socket still open, has lost the connection once it has sent nothing for
// the session's silence limit: the reader ends as for a closed socket.
TEST(ServerConnectionStream, AServerSilentPastTheLimitEndsTheSession) {
    const auto peer = StartPeer({LoginScript({SendLoggedInFirst11(),
                                              SendMade([](PeerSession& session) {
                                                  Bytes bytes;
                                                  (void)ServerPacketEncoder::appendPacket(
                                                      bytes, 0, Bytes(300, 1),
                                                      session.serverCipher());
                                                  bytes.resize(bytes.size() - 100);
                                                  return bytes;
                                              }),
                                              stall()})});
    ASSERT_NE(peer, nullptr);
    ServerConnectionSettings settings = TestSettings();
    settings.sessionSilenceMilliseconds = 200;
    ServerConnection connection(settings);
    const auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    InboundPacket packet;
    while (connection.getState() == ServerConnection::Connected &&
           std::chrono::steady_clock::now() < deadline) {
        EXPECT_FALSE(connection.receive(packet)) << "the cut packet is never handed over";
        (void)connection.waitIncoming(100'000'000);
    }
    EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    ExpectNoPeerFailures(*peer);
}

// A server that sends a byte now and then never falls silent for the
// limit, but a packet it has begun must be whole within the packet limit:
// the reader ends as for a closed socket, and says why. The clock is the
// test's: the packet's time runs out when the test moves it.
TEST(ServerConnectionStream, APacketTrickledPastItsLimitEndsTheSession) {
    mrth::test::FakeClock clock;
    const ScopedProcessClock clockScope(clock);
    const auto peer =
        StartPeer({LoginScript({SendLoggedInFirst11(), SendMade([](PeerSession& session) {
                                    Bytes bytes;
                                    (void)ServerPacketEncoder::appendPacket(
                                        bytes, 0, Bytes(3000, 1), session.serverCipher());
                                    bytes.resize(bytes.size() - 2000);
                                    return bytes;
                                }),
                                trickle(1, 20)})});
    ASSERT_NE(peer, nullptr);
    ServerConnectionSettings settings = TestSettings();
    settings.packetMilliseconds = 5000;
    ServerConnection connection(settings);
    const auto log = mrth::test::CapturedLog::Attach();
    const auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
    InboundPacket packet;
    const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < held) {
        EXPECT_FALSE(connection.receive(packet)) << "the cut packet is never handed over";
        (void)connection.waitIncoming(20'000'000);
    }
    EXPECT_EQ(connection.getState(), ServerConnection::Connected) << "the trickle keeps it";
    EXPECT_FALSE(connection.readerEnded());

    clock.AdvanceMilliseconds(settings.packetMilliseconds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (connection.getState() == ServerConnection::Connected &&
           std::chrono::steady_clock::now() < deadline) {
        EXPECT_FALSE(connection.receive(packet));
        (void)connection.waitIncoming(100'000'000);
    }
    EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    EXPECT_EQ(log->Count("A server packet was not whole 5000 ms after it began"), 1u);
    mrth::test::CapturedLog::Detach(log);
    ExpectNoPeerFailures(*peer);
}

// A server that takes nothing of what the client sends, while its ticks
// keep coming, has lost the connection once a send has made no progress
// for the silence limit: the writer shuts the socket, the reader ends as
// for a closed one, and the log says why.
TEST(ServerConnectionStream, AServerThatTakesNothingEndsTheSession) {
    constexpr int LargePacketType = 55;  // a two-byte length
    constexpr std::size_t BodyBytes = 29000;
    const auto peer = StartPeer({LoginScript({SendLoggedInFirst11(), [](PeerSession& session) {
        while (!session.waitClientClosed(20)) {
            if (!session.sendPacket(11, {})) return false;
        }
        return false;
    }})});
    ASSERT_NE(peer, nullptr);
    ServerConnectionSettings settings = TestSettings();
    settings.sessionSilenceMilliseconds = 300;
    ServerConnection connection(settings);
    const auto log = mrth::test::CapturedLog::Attach();
    const auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
    // Far more than the two sides' socket buffers hold.
    PacketBufferPools pools;
    const Bytes body(BodyBytes, 7);
    for (int i = 0; i < 1000 && connection.getState() == ServerConnection::Connected; ++i) {
        OutboundPacket packet(LargePacketType, pools);
        packet.buffer().writeShort(0);
        packet.buffer().appendBytes(body.data(), body.size());
        EXPECT_TRUE(connection.send(packet));
    }
    AwaitReaderEnd(connection);
    EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    EXPECT_EQ(log->Count("The game server took no byte for 300 ms"), 1u);
    mrth::test::CapturedLog::Detach(log);
    ExpectNoPeerFailures(*peer);
}

}  // namespace
}  // namespace mrth::tarnwick
