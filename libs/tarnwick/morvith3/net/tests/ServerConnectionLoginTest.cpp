// The login exchange against the scripted peer: the handshake, each reply
// and what the connection's state becomes.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "ConnectionTestUtil.h"
#include "scriptedpeer/LoginReplyEncoder.h"
#include "tarnwick/morvith3/net/ProofOfWorkHandler.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::LoginReplyEncoder;
using mrth::test::LoginReplyFields;
using namespace mrth::test::peer;
using namespace test;

// The player index 12 and account id 99 are read back by the 28-byte case. The user id is left
// unset here, so a case that needs one adds it to its own copy.
LoginReplyFields LoggedInFields() {
    LoginReplyFields fields;
    fields.rightsLevel = 1;
    fields.localPlayerIndex = 12;
    fields.accountId = 99;
    fields.firstPacketType = 20;
    fields.firstPacketBody = {1, 2, 3};
    return fields;
}

// Reads the client's answer to a proof of work and checks it is the one the
// handler finds for the challenge.
PeerStep ExpectProofOfWorkAnswer(Bytes challenge) {
    // The expected answer comes from the client's own handler, so this checks that the answer is
    // sent in the right form at the right time, not that the handler's arithmetic is right.
    return [challenge = std::move(challenge)](PeerSession& session) {
        Buffer asked(challenge.size());
        asked.appendBytes(challenge.data(), challenge.size());
        // Appending left the position at the end. Reading starts at 1 to step over the challenge's
        // leading 0.
        asked.setPosition(1);
        const std::unique_ptr<Buffer> answer = ProofOfWorkHandler().respond(asked);
        if (answer == nullptr) {
            session.fail("no answer to the test challenge");
            return false;
        }
        // The position after writing is the answer's length, so just the written bytes are
        // compared.
        return session.expect(
            LoginReplyEncoder::proofOfWorkAnswer({answer->data(), answer->position()}));
    };
}

TEST(ServerConnectionLogin, RepliesGiveTheirOutcomes) {
    struct Case {
        const char* name;
        // What the peer does after the handshake and the login block, which LoginScript puts in
        // front.
        std::vector<PeerStep> reply;
        bool sessionStrings;
        int outcome;
        // Idle after a wait, a refusal or a failure, Waiting after replies 64 and 66, Connected
        // after 2 and 15, and after 69 once the 2 has followed.
        int state;
        std::function<void(LoginRequest&)> check;
    };
    const std::array<std::string, 4> strings{"s1", "s2", "s3", "s4"};
    // The same challenge that proofOfWork(0, 9, 4, "ab") sends in the 69 case: three numbers, then
    // the text with its closing 0. Change both together, or the peer expects the answer to another
    // challenge.
    const Bytes challenge{0, 9, 4, 'a', 'b', 0};
    LoginReplyFields withUserId = LoggedInFields();
    // Eight different bytes, so a swapped half or a reversed byte order would show.
    withUserId.userId = 0x0A0B0C0D01020304ull;
    LoginReplyFields padded = LoggedInFields();
    // Seven bytes of padding give the 28-byte reply, one short of the 29 at which the eight bytes
    // of a user id fit. The client must then leave the id at 0 rather than read padding as part of
    // it.
    padded.paddingBytes = 7;
    const Case cases[] = {
        {"21: wait",
         {sendBytes(LoginReplyEncoder::wait(2))},
         false,
         LoginOutcome::Wait,
         ServerConnection::Idle,
         [](LoginRequest& r) {
             // The reply carries 2 and the request holds 300: the client converts the number
             // instead of passing it through.
             EXPECT_EQ(r.wait, 300);
             EXPECT_EQ(r.replyCode, 21);
         }},
        {"29: refused with three lines",
         {sendBytes(LoginReplyEncoder::refused({"Line one", "Line two", "Line three"}))},
         false,
         LoginOutcome::Refused,
         ServerConnection::Idle,
         [](LoginRequest& r) {
             EXPECT_EQ(r.messageLines,
                       (std::array<std::string, 3>{"Line one", "Line two", "Line three"}));
             EXPECT_EQ(r.replyCode, 29);
         }},
        {"64: session data",
         {SendMade([strings](PeerSession& s) {
             return LoginReplyEncoder::sessionData(strings, "session", 4242, s.serverCipher());
         })},
         true,
         LoginOutcome::SessionData,
         ServerConnection::Waiting,
         [strings](LoginRequest& r) {
             EXPECT_EQ(r.sessionStrings, strings);
             EXPECT_EQ(r.sessionText, "session");
             // The same field that reply 2 fills when it is long enough.
             EXPECT_EQ(r.userId, 4242u);
             EXPECT_EQ(r.replyCode, 64);
         }},
        {"66",
         {sendBytes({66})},
         false,
         LoginOutcome::Reply66,
         ServerConnection::Waiting,
         [](LoginRequest& r) { EXPECT_EQ(r.replyCode, 66); }},
        {"2: 28 bytes leave the user id",
         {SendLoggedIn(padded), stall()},
         false,
         LoginOutcome::LoggedIn,
         ServerConnection::Connected,
         [](LoginRequest& r) {
             EXPECT_EQ(r.userId, 0u);
             EXPECT_EQ(r.localPlayerIndex, 12);
             EXPECT_EQ(r.accountId, 99u);
         }},
        {"2: 29 bytes carry the user id",
         {SendLoggedIn(withUserId), stall()},
         false,
         LoginOutcome::LoggedIn,
         ServerConnection::Connected,
         [](LoginRequest& r) { EXPECT_EQ(r.userId, 0x0A0B0C0D01020304ull); }},
        {"15: reconnected",
         {sendBytes(LoginReplyEncoder::reconnected(Bytes{5, 6, 7, 8})), stall()},
         false,
         LoginOutcome::Reconnected,
         ServerConnection::Connected,
         [](LoginRequest& r) {
             // The four bytes of the reply are handed over as the body of a packet of type 0, and
             // the capacity is that body's size.
             EXPECT_EQ(r.firstPacket.type(), 0);
             EXPECT_EQ(r.firstPacket.body().capacity(), 4u);
         }},
        {"61: date of birth asked",
         {sendBytes(LoginReplyEncoder::dateOfBirth(1))},
         false,
         LoginOutcome::Failed,
         ServerConnection::Idle,
         [](LoginRequest& r) {
             // This reply ends in Failed with NotExchanged, just as an unknown one does; the flag
             // and the reply code tell them apart.
             EXPECT_TRUE(r.dateOfBirthRequested);
             EXPECT_EQ(r.replyCode, 61);
             EXPECT_EQ(r.error.ownCode, LoginError::NotExchanged);
         }},
        {"an unknown reply",
         {sendBytes({3})},
         false,
         LoginOutcome::Failed,
         ServerConnection::Idle,
         [](LoginRequest& r) {
             EXPECT_EQ(r.replyCode, 3);
             EXPECT_EQ(r.error.ownCode, LoginError::NotExchanged);
         }},
        {"69: proof of work answered, then logged in",
         {sendBytes(LoginReplyEncoder::proofOfWork(0, 9, 4, "ab")),
          ExpectProofOfWorkAnswer(challenge), SendLoggedIn(LoggedInFields()), stall()},
         false,
         LoginOutcome::LoggedIn,
         ServerConnection::Connected,
         [](LoginRequest& r) { EXPECT_EQ(r.replyCode, 69); }},
        {"69: too hard",
         {sendBytes(LoginReplyEncoder::proofOfWork(0, 9, 33, "ab"))},
         false,
         LoginOutcome::Failed,
         ServerConnection::Idle,
         [](LoginRequest& r) { EXPECT_EQ(r.error.ownCode, LoginError::Failed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer and a new connection for each case, so no state carries over from one reply
        // to the next.
        const auto peer = StartPeer({LoginScript(c.reply)});
        ASSERT_NE(peer, nullptr);
        ServerConnection connection(TestSettings());
        const auto request = LogIn(connection, peer->hostAndPort(), c.sessionStrings);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->step, c.outcome);
        EXPECT_EQ(connection.getState(), c.state);
        c.check(*request);
        // A script step that fails, such as a wrong proof of work answer, is recorded on the
        // peer's side. This brings it into the test's result.
        ExpectNoPeerFailures(*peer);
    }
}

// Both connections get the same refusal. The first 23 makes the client reconnect within the same
// step, so LogIn returns at HandshakeDone with retried at 1 and two connections counted. The
// second 23 finds the retry used up and ends in RetryRefused.
TEST(ServerConnectionLogin, Reply23IsRetriedOnce) {
    const PeerScript refuse = LoginScript({sendBytes({23}), stall()});
    const auto peer = StartPeer({refuse, refuse});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings());
    auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    // The first refusal: a new connection and handshake, then the block again.
    EXPECT_EQ(request->step, LoginOutcome::HandshakeDone);
    EXPECT_EQ(request->retried, 1);
    EXPECT_EQ(peer->connectionCount(), 2u);
    // The step ended at a handshake again, so the request needs its block prepared anew before the
    // second step can run.
    PrepareBlock(*request);
    request = RunStep(connection, std::move(request));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->step, LoginOutcome::Failed);
    EXPECT_EQ(request->error.ownCode, LoginError::RetryRefused);
    EXPECT_EQ(request->replyCode, 23);
    ExpectNoPeerFailures(*peer);
}

// These scripts end before any login block, so a single RunStep is enough.
TEST(ServerConnectionLogin, HandshakeFailures) {
    struct Case {
        const char* name;
        PeerScript script;
        std::int32_t ownCode;
        int replyCode;
    };
    // A server that closes without a status byte is reported with code 23, the same number as the
    // refusal that gets a retry, yet here the step fails. In the last case the 0 is a good status
    // and 1, 2, 3 are the start of a key that never becomes whole.
    const Case cases[] = {
        {"no status byte", {expectHandshake(), close()}, LoginError::Failed, 23},
        {"status not 0", {expectHandshake(), sendBytes({5}), stall()}, LoginError::Failed, -1},
        {"key cut short",
         {expectHandshake(), sendBytes({0, 1, 2, 3}), close()},
         LoginError::Failed,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto peer = StartPeer({c.script});
        ASSERT_NE(peer, nullptr);
        ServerConnection connection(TestSettings());
        const auto request = RunStep(connection, ConnectRequest(peer->hostAndPort()));
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->step, LoginOutcome::Failed);
        EXPECT_EQ(request->error.ownCode, c.ownCode);
        // A closed stream or a bad status is not an error of the socket, so this stays 0, unlike
        // the EAGAIN of a read that timed out.
        EXPECT_EQ(request->error.socketError, 0);
        EXPECT_EQ(request->replyCode, c.replyCode);
        EXPECT_EQ(connection.getState(), ServerConnection::Idle);
    }
}

// The handshake succeeds and the silence begins after the login block, so it is the wait for the
// reply that runs out.
TEST(ServerConnectionLogin, ASilentServerEndsTheLoginAtTheTimeout) {
    const auto peer = StartPeer({LoginScript({stall()})});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings(200));
    const auto request = LogIn(connection, peer->hostAndPort());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->step, LoginOutcome::Failed);
    EXPECT_EQ(request->error.ownCode, LoginError::Failed);
    EXPECT_EQ(request->error.socketError, EAGAIN);
    EXPECT_EQ(request->replyCode, -1) << "the row of a failure before any reply";
}

TEST(ServerConnectionLogin, RequestsOutsideIdleAndWaitingAreRefused) {
    const auto peer = StartPeer({LoginScript({stall()})});
    ASSERT_NE(peer, nullptr);
    ServerConnection connection(TestSettings());
    auto first = ConnectRequest(peer->hostAndPort());
    // An accepted request moves into the connection, which leaves the caller's pointer null until
    // the result is collected.
    ASSERT_TRUE(connection.beginLogin(first));
    EXPECT_EQ(first, nullptr);
    auto second = ConnectRequest(peer->hostAndPort());
    EXPECT_FALSE(connection.beginLogin(second)) << "a step is running";
    EXPECT_NE(second, nullptr) << "a refused request stays with the caller";
    // The refused second request must not disturb the first, whose step still ends at
    // HandshakeDone.
    const auto result = AwaitLoginResult(connection);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->step, LoginOutcome::HandshakeDone);
}

TEST(ServerConnectionLogin, AnUnresolvedHostFails) {
    ServerConnection connection(TestSettings());
    // The .invalid domain is reserved and never resolves, so the test needs no peer. The code
    // comes from SocketError here: ownCode carries values of either kind.
    const auto request = RunStep(connection, ConnectRequest("nohost.invalid:40001"));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->step, LoginOutcome::Failed);
    EXPECT_EQ(request->error.ownCode, SocketError::UnresolvedHost);
}

}  // namespace
}  // namespace mrth::tarnwick
