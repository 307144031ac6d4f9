// Closing and destroying the connection never waits on the server: in every
// login step and while connected they return at once (the test's CTest
// timeout guards against a hang), and the connection logs in again after.
#include <gtest/gtest.h>

#include <cerrno>

#include "ConnectionTestUtil.h"
#include "scriptedpeer/LoginReplyEncoder.h"
#include "scriptedpeer/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/net/PacketBufferPools.h"
#include "testsupport/SilentListener.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::LoginReplyEncoder;
using mrth::test::SilentListener;
using namespace mrth::test::peer;
using namespace test;

// A login that succeeds: the connection is usable after a close.
PeerScript FullLogin() {
    return LoginScript({SendLoggedIn(), stall()});
}

// The peer behind the address must still have a script left that logs in, so a test that has
// already used up a connection hands StartPeer a further one. A failed ASSERT leaves just this
// helper; the calling test runs on.
void ExpectLogsInAgain(ServerConnection& connection, const std::string& address) {
    const auto request = LogIn(connection, address);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->step, LoginOutcome::LoggedIn);
}

// Each case waits for the peer's mark before it closes. Without that wait the close could come
// before the step had reached the point under test.
TEST(ServerConnectionClose, ClosingInEachLoginStepReturnsAtOnce) {
    struct Case {
        const char* name;
        // Played on the first connection; FullLogin() answers the second, made after the close.
        PeerScript stalled;
        // Runs the login up to where the server stalls.
        bool blockFirst;
        const char* mark;
    };
    // The first script stops inside the handshake, so it spells out expectHandshake() itself. The
    // others go through LoginScript and need a finished handshake step, hence blockFirst. The
    // proof of work passes 32 as its third number: the login tests show 33 in that place ending in
    // Failed, which would leave no work to interrupt.
    const Case cases[] = {
        {"waiting for the status byte",
         {expectHandshake(), mark("stalled"), stall()},
         false,
         "stalled"},
        {"waiting for the login response", LoginScript({mark("stalled"), stall()}), true,
         "stalled"},
        {"solving a proof of work",
         LoginScript({sendBytes(LoginReplyEncoder::proofOfWork(0, 1, 32, "hard")), mark("stalled"),
                      stall()}),
         true, "stalled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto peer = StartPeer({c.stalled, FullLogin()});
        ASSERT_NE(peer, nullptr);
        ServerConnection connection(TestSettings());
        auto request = ConnectRequest(peer->hostAndPort());
        // A login takes two steps on one request: RunStep ends the first at HandshakeDone, and
        // PrepareBlock readies the same request for the second, which beginLogin starts below.
        // Without blockFirst that call starts the first step instead.
        if (c.blockFirst) {
            request = RunStep(connection, std::move(request));
            ASSERT_NE(request, nullptr);
            ASSERT_EQ(request->step, LoginOutcome::HandshakeDone);
            PrepareBlock(*request);
        }
        ASSERT_TRUE(connection.beginLogin(request));
        ASSERT_TRUE(peer->waitForMark(c.mark));
        connection.close();
        // Waiting accepts a new login just as Idle does, so no further call is needed before the
        // connection is used again.
        EXPECT_EQ(connection.getState(), ServerConnection::Waiting);
        EXPECT_EQ(connection.takeLoginResult(), nullptr) << "the dropped request stays dropped";
        ExpectLogsInAgain(connection, peer->hostAndPort());
    }
}

// The silent listener gives no mark to wait for, so close() directly follows beginLogin(). The
// peer needs a single script because its first connection is the login after the close.
TEST(ServerConnectionClose, ClosingWhileConnectingReturnsAtOnce) {
    std::string error;
    const auto silent = SilentListener::Start(error);
    ASSERT_NE(silent, nullptr) << error;
    const auto peer = StartPeer({FullLogin()});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings());
    auto request = ConnectRequest(silent->HostAndPort());
    ASSERT_TRUE(connection.beginLogin(request));
    connection.close();
    EXPECT_EQ(connection.getState(), ServerConnection::Waiting);
    ExpectLogsInAgain(connection, peer->hostAndPort());
}

// Here no close helps: the step has to end by itself. ETIMEDOUT tells a connect that ran out of
// time from a read that did, which the login tests see as EAGAIN.
TEST(ServerConnectionClose, AConnectToAnUnansweringAddressEndsAtTheBound) {
    std::string error;
    const auto silent = SilentListener::Start(error);
    ASSERT_NE(silent, nullptr) << error;
    ServerConnection connection(TestSettings(200));
    const auto request = RunStep(connection, ConnectRequest(silent->HostAndPort()));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->step, LoginOutcome::Failed);
    EXPECT_EQ(request->error.socketError, ETIMEDOUT);
    EXPECT_EQ(request->error.ownCode, LoginError::Failed);
    EXPECT_EQ(request->replyCode, -1);
}

// The state is Waiting both before and after this close, so it cannot show that anything was
// dropped. Running the second step and seeing it fail does.
TEST(ServerConnectionClose, ClosingBetweenStepsDropsTheSocket) {
    const auto peer = StartPeer({LoginScript({stall()}), FullLogin()});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings());
    auto request = RunStep(connection, ConnectRequest(peer->hostAndPort()));
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(connection.getState(), ServerConnection::Waiting);
    connection.close();
    EXPECT_EQ(connection.getState(), ServerConnection::Waiting);
    // The kept socket is gone: the block cannot go out on it.
    PrepareBlock(*request);
    request = RunStep(connection, std::move(request));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->step, LoginOutcome::Failed);
    ExpectLogsInAgain(connection, peer->hostAndPort());
}

// A connected session ends in Idle, not in Waiting as a closed login step does, and the state is
// read after AwaitReaderEnd has met the reader's end.
TEST(ServerConnectionClose, ClosingAConnectedSessionEndsTheReader) {
    const auto peer = StartPeer({FullLogin(), FullLogin()});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings());
    ExpectLogsInAgain(connection, peer->hostAndPort());
    ASSERT_EQ(connection.getState(), ServerConnection::Connected);
    connection.close();
    AwaitReaderEnd(connection);
    EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    ExpectLogsInAgain(connection, peer->hostAndPort());
}

TEST(ServerConnectionClose, DestroyingWithPacketsQueuedBothWaysFreesThem) {
    // The server sends without reading, and the client neither receives nor
    // waits for its packets to go.
    const auto peer =
        StartPeer({LoginScript({SendLoggedIn(), SendMade([](PeerSession& session) {
                                    // Built when the script gets here, not beforehand, because the
                                    // packets are enciphered with the session's own cipher.
                                    Bytes bytes;
                                    for (int i = 0; i < 200; ++i) {
                                        (void)mrth::test::ServerPacketEncoder::appendPacket(
                                            bytes, 2, Bytes(14, 1), session.serverCipher());
                                    }
                                    return bytes;
                                }),
                                mark("sent"), stall()})});
    ASSERT_NE(peer, nullptr);
    // Declared outside the block so that it outlives the connection, whose queued buffers have to
    // come back to it.
    PacketBufferPools pools;
    {
        ServerConnection connection(TestSettings());
        ExpectLogsInAgain(connection, peer->hostAndPort());
        ASSERT_TRUE(peer->waitForMark("sent"));
        for (int i = 0; i < 200; ++i) {
            OutboundPacket packet(9, pools);
            packet.buffer().writeInt(i);
            ASSERT_TRUE(connection.send(packet));
        }
    }
    EXPECT_EQ(pools.small().lentCount(), 0);
}

TEST(ServerConnectionClose, DestroyingDuringALoginStepReturnsAtOnce) {
    const auto peer = StartPeer({{expectHandshake(), mark("stalled"), stall()}});
    ASSERT_NE(peer, nullptr);
    {
        ServerConnection connection(TestSettings());
        auto request = ConnectRequest(peer->hostAndPort());
        ASSERT_TRUE(connection.beginLogin(request));
        ASSERT_TRUE(peer->waitForMark("stalled"));
    }
    // Getting here is the result: the connection was destroyed at the brace above with its step
    // still stalled.
    SUCCEED();
}

}  // namespace
}  // namespace mrth::tarnwick
