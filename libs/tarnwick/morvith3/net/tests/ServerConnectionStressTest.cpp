// The connection's threads under load, for ThreadSanitizer: a long session
// both ways in order, and logins closed at every moment of their steps.
#include <gtest/gtest.h>

#include "ConnectionTestUtil.h"
#include "scriptedpeer/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/net/PacketBufferPools.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::ServerPacketEncoder;
using namespace mrth::test::peer;
using namespace test;

// Client packets of both pools: fixed 4 bytes (small) and a one-byte length
// (large), alternating.
constexpr int SmallPacketType = 9;
// Even sequence numbers go out with type 9 and odd ones with type 4, so neighbouring packets come
// from different pools and any swap of two shows in the type as well as in the number.
constexpr int LargePacketType = 4;

// Most significant byte first: 258 gives 0, 0, 1, 2. The peer compares client bodies with this, so
// it has to match the order writeInt puts out.
Bytes Sequence(std::uint32_t i) {
    return {static_cast<std::uint8_t>(i >> 24), static_cast<std::uint8_t>(i >> 16),
            static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
}

TEST(ServerConnectionStress, AHundredThousandPacketsEachWayInOrder) {
    constexpr std::uint32_t Count = 100000;
    // The whole run is encoded into one block. Each packet draws on the session's server cipher,
    // so packets must be appended in the order the client will read them.
    const PeerStep sendAll = SendMade([](PeerSession& session) {
        Bytes bytes;
        for (std::uint32_t i = 0; i < Count; ++i) {
            // Type 20: a one-byte length and the sequence number.
            (void)ServerPacketEncoder::appendPacket(bytes, 20, Sequence(i), session.serverCipher());
        }
        return bytes;
    });
    // Stops at the first wrong type or body, since every later packet would be judged against a
    // shifted count. The failure noted here is what ExpectNoPeerFailures looks for at the end.
    const PeerStep readAll = [](PeerSession& session) {
        for (std::uint32_t i = 0; i < Count; ++i) {
            int type = -1;
            Bytes body;
            const int expectedType = i % 2 == 0 ? SmallPacketType : LargePacketType;
            if (!session.readClientPacket(type, body) || type != expectedType ||
                body != Sequence(i)) {
                session.fail("client packet " + std::to_string(i) + " missing or out of order");
                return false;
            }
        }
        session.mark("all read");
        return true;
    };
    const auto peer = StartPeer({LoginScript({SendLoggedIn(), sendAll, readAll, stall()})});
    ASSERT_NE(peer, nullptr);
    // Declared outside the connection's scope: the pools have to outlive the connection, and their
    // counts are read after it is gone.
    PacketBufferPools pools;
    {
        ServerConnection connection(TestSettings());
        const auto request = LogIn(connection, peer->hostAndPort());
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->step, LoginOutcome::LoggedIn);
        for (std::uint32_t i = 0; i < Count; ++i) {
            OutboundPacket out(i % 2 == 0 ? SmallPacketType : LargePacketType, pools);
            if (i % 2 == 1) out.buffer().writeByte(0);  // the length, patched by sealing
            out.buffer().writeInt(static_cast<std::int32_t>(i));
            ASSERT_TRUE(connection.send(out));
            InboundPacket in;
            // One packet is awaited for each one sent, which keeps both directions busy together;
            // the answer to round i must carry i.
            ASSERT_TRUE(AwaitPacket(connection, in)) << "packet " << i;
            ASSERT_EQ(in.type(), 20);
            ASSERT_EQ(Bytes(in.body().data(), in.body().data() + in.body().capacity()),
                      Sequence(i));
        }
        // Closing before the peer has read everything could cut off packets still on their way.
        ASSERT_TRUE(peer->waitForMark("all read"));
        connection.close();
        AwaitReaderEnd(connection);
    }
    // With the connection destroyed, every buffer lent for the 50,000 packets of each type must be
    // back in its pool.
    EXPECT_EQ(pools.small().lentCount(), 0);
    EXPECT_EQ(pools.large().lentCount(), 0);
    ExpectNoPeerFailures(*peer);
}

TEST(ServerConnectionStress, AThousandLoginsClosedWhileTheyRun) {
    const auto peer = StartPeer({LoginScript({SendLoggedIn(), stall()})});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings());
    // One connection serves all the rounds, so each close must leave it fit to begin another
    // login.
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        // Even rounds are closed during the first step; odd rounds first complete the handshake
        // and are closed during the step after it.
        auto request = ConnectRequest(peer->hostAndPort());
        if (round % 2 == 1) {
            // Close while the block and the reply cross, and a reader may start.
            request = RunStep(connection, std::move(request));
            ASSERT_NE(request, nullptr);
            ASSERT_EQ(request->step, LoginOutcome::HandshakeDone);
            PrepareBlock(*request);
        }
        ASSERT_TRUE(connection.beginLogin(request));
        // Nothing waits between beginLogin and close, so the close meets the step at a different
        // moment from round to round.
        connection.close();
        ASSERT_EQ(connection.getState(), ServerConnection::Waiting);
    }
    // A full login at the end shows that nothing left over from the closed rounds gets in the way
    // of a later one.
    const auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->step, LoginOutcome::LoggedIn);
}

}  // namespace
}  // namespace mrth::tarnwick
