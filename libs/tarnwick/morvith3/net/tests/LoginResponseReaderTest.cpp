// The login responses' checked reads, over bytes in memory: replies cut
// short, texts without their terminator and fields out of range fail the
// login and never read past what came (ASan watches the work buffer).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "PacketTestUtil.h"
#include "core/IsaacRandom.h"
#include "scriptedpeer/LoginReplyEncoder.h"
#include "scriptedpeer/MemoryByteChannel.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/LoginResponseReader.h"
#include "tarnwick/morvith3/net/ProofOfWorkHandler.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::LoginReplyEncoder;
using mrth::test::LoginReplyFields;
using mrth::test::MemoryByteChannel;
using tarnwick::test::SeededCipher;
using Bytes = std::vector<std::uint8_t>;

// Seeds the encoder's cipher and the reader's alike. A cipher moves on as it is used, so each
// encoding and each Reading starts a fresh one from these seeds; sharing one instance would leave
// the two sides out of step and the fields would decode wrongly.
constexpr std::array<std::uint32_t, 4> LoginSeeds{11, 22, 33, 44};
// Put in the request before a run, so a user id the reader never stored can be told from one it
// read. It must differ from the ids the replies carry.
constexpr std::uint64_t UnsetUserId = 0xDEADBEEF;

// Reads one response from bytes with a client stream seeded as the
// server's was when it wrote them.
struct Reading {
    // The sentinel goes in here, before any run, because a reply may legitimately leave the user
    // id alone.
    explicit Reading(Bytes response) : bytes(std::move(response)) { request.userId = UnsetUserId; }

    // Meant for one call per Reading: the channel and the cipher keep their place afterwards, so a
    // second run would go on from where the first stopped instead of reading the response again.
    int run(bool sessionStrings = false) {
        request.sessionStringsWanted = sessionStrings;
        LoginResponseReader reader(channel, *cipher, handler);
        return reader.readLoginResponse(request);
    }

    // Must stay declared before channel, whose initializer uses it: members are initialized in
    // declaration order, not in the order they are written elsewhere.
    Bytes bytes;
    MemoryByteChannel channel{bytes};
    std::unique_ptr<IsaacRandom> cipher = SeededCipher(LoginSeeds);
    ProofOfWorkHandler handler;
    LoginRequest request;
};

// A reply that is accepted as it stands. Tests change one thing at a time from here, so a failure
// can be put down to that change.
LoginReplyFields FullFields() {
    LoginReplyFields fields;
    fields.trustTokenFlag = true;
    fields.trustToken = 0x12345678;
    fields.rightsLevel = 2;
    fields.accountFlag = true;
    // The highest index the reader accepts; 2048 is refused in RefusesFieldsOutOfRange.
    fields.localPlayerIndex = 2047;
    fields.accountType = 3;
    fields.accountId = 0x0102030405060708ull;
    fields.userId = 0x1112131415161718ull;
    fields.firstPacketType = 20;  // a one-byte length: up to 255 bytes
    fields.firstPacketBody = {9, 8, 7};
    return fields;
}

TEST(LoginResponseReader, ReadsEveryFieldOfALoginReply) {
    struct Case {
        const char* name;
        bool trustTokenFlag;
        bool twoByteType;
        std::size_t padding;
        bool userId;
        std::size_t length;
        std::uint64_t expectedUserId;
    };
    // The lengths add up from the 21 bytes of a reply with a one-byte first type and no user id.
    // The id adds 8 (29) and a two-byte type one more (30). Seven bytes of padding give 28, one
    // short of the 29 at which an id is read, so the sentinel must survive. The trust token is
    // expected even where its flag is false: the flag does not change the length.
    const Case cases[] = {
        {"with user id", true, false, 0, true, 29, 0x1112131415161718ull},
        {"two-byte first type", false, true, 0, true, 30, 0x1112131415161718ull},
        {"no user id", true, false, 0, false, 21, UnsetUserId},
        {"28 bytes leave the user id unset", false, false, 7, false, 28, UnsetUserId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginReplyFields fields = FullFields();
        fields.trustTokenFlag = c.trustTokenFlag;
        fields.firstTypeTwoBytes = c.twoByteType;
        fields.paddingBytes = c.padding;
        if (!c.userId) fields.userId.reset();
        const Bytes bytes = LoginReplyEncoder::loggedIn(fields, *SeededCipher(LoginSeeds));
        // The byte after the reply code is the declared length. It counts the first packet's type
        // but not its body. Checked first, since a case with another length would no longer test
        // the boundary it is named for.
        ASSERT_EQ(bytes[1], c.length);
        Reading reading(bytes);
        EXPECT_EQ(reading.run(), LoginOutcome::LoggedIn);
        const LoginRequest& request = reading.request;
        EXPECT_EQ(request.error.ownCode, 0);
        EXPECT_EQ(request.trustTokenFlag, c.trustTokenFlag);
        EXPECT_EQ(request.trustToken, 0x12345678);
        EXPECT_EQ(request.rightsLevel, 2);
        EXPECT_TRUE(request.accountFlag);
        EXPECT_EQ(request.localPlayerIndex, 2047);
        EXPECT_EQ(request.accountType, 3);
        EXPECT_EQ(request.accountId, 0x0102030405060708ull);
        EXPECT_EQ(request.userId, c.expectedUserId);
        InboundPacket& first = reading.request.firstPacket;
        EXPECT_EQ(first.type(), 20);
        // The body buffer is exactly as large as the announced length, which also makes the
        // three-byte read below valid.
        ASSERT_EQ(first.body().capacity(), 3u);
        EXPECT_EQ(Bytes(first.body().data(), first.body().data() + 3), (Bytes{9, 8, 7}));
        // Nothing may be left over: bytes still in the channel would be taken for the start of the
        // next packet.
        EXPECT_EQ(reading.channel.remaining(), 0u);
    }
}

TEST(LoginResponseReader, RefusesALoginReplyCutAtEveryLength) {
    LoginReplyFields fields = FullFields();
    fields.firstPacketBody.clear();
    const Bytes whole = LoginReplyEncoder::loginFields(fields, *SeededCipher(LoginSeeds));
    // Declared as short as it is: the fields that do not fit are refused.
    // The user id needs 29 bytes, so 21 to 28 read a plain reply whose
    // trailing fields then come out wrong; up to 20 nothing fits.
    for (std::size_t length = 0; length < 21; ++length) {
        SCOPED_TRACE(length);
        // The declared length equals the number of bytes that follow, so the stream itself never
        // runs short here and the refusal has to come from the check on the fields. That is why an
        // own error code is expected, unlike in the loop below.
        Bytes bytes{LoginResponseReader::ReplyLoggedIn, static_cast<std::uint8_t>(length)};
        bytes.insert(bytes.end(), whole.begin(),
                     whole.begin() + static_cast<std::ptrdiff_t>(length));
        Reading reading(bytes);
        EXPECT_EQ(reading.run(), LoginOutcome::Failed);
        EXPECT_EQ(reading.request.error.ownCode, LoginError::Failed);
        EXPECT_EQ(reading.request.userId, UnsetUserId) << "nothing is taken from a refused reply";
    }
    // Declared whole but the stream ends early: a read failure, no code.
    for (std::size_t cut = 0; cut < whole.size() + 2; ++cut) {
        SCOPED_TRACE(cut);
        Bytes bytes{LoginResponseReader::ReplyLoggedIn, static_cast<std::uint8_t>(whole.size())};
        bytes.insert(bytes.end(), whole.begin(), whole.end());
        bytes.resize(cut);
        Reading reading(bytes);
        EXPECT_EQ(reading.run(), LoginOutcome::Failed);
        EXPECT_EQ(reading.request.error.ownCode, 0);
    }
}

TEST(LoginResponseReader, RefusesFieldsOutOfRange) {
    LoginReplyFields highIndex = FullFields();
    highIndex.localPlayerIndex = 2048;
    LoginReplyFields unknownType = FullFields();
    // A type the reader does not know. It gets an error code of its own, and the reply code is
    // replaced too, so the caller can tell it from a damaged reply.
    unknownType.firstPacketType = 108;
    unknownType.firstPacketBody.clear();

    Reading index(LoginReplyEncoder::loggedIn(highIndex, *SeededCipher(LoginSeeds)));
    EXPECT_EQ(index.run(), LoginOutcome::Failed);
    EXPECT_EQ(index.request.error.ownCode, LoginError::Failed);

    Reading type(LoginReplyEncoder::loggedIn(unknownType, *SeededCipher(LoginSeeds)));
    EXPECT_EQ(type.run(), LoginOutcome::Failed);
    EXPECT_EQ(type.request.error.ownCode, LoginError::UnknownFirstPacket);
    EXPECT_EQ(type.request.replyCode, LoginRequest::UnknownFirstPacketReply);
}

// The first packet's length is checked against what its type can hold
// before its body is waited for: a damaged length is refused at once, with
// the body left unread, not waited for byte by byte.
TEST(LoginResponseReader, RefusesAFirstPacketLongerThanItsTypeHolds) {
    struct Case {
        const char* name;
        int type;
        std::uint16_t announced;
        std::size_t sent;  // body bytes that follow
        int outcome;
    };
    // Each limit is tried at its edge: type 2 takes 14 bytes and not 15, type 11 takes none, type
    // 20 stops at 255. Type 0 takes 0xFFFF, the largest value the announced length can hold, so it
    // has no refused case.
    const Case cases[] = {
        {"fixed size, as long", 2, 14, 14, LoginOutcome::LoggedIn},
        {"fixed size, one more", 2, 15, 15, LoginOutcome::Failed},
        {"fixed size 0, one", 11, 1, 1, LoginOutcome::Failed},
        {"one-byte length, 255", 20, 255, 255, LoginOutcome::LoggedIn},
        {"one-byte length, 256", 20, 256, 256, LoginOutcome::Failed},
        {"two-byte length, the most", 0, 0xFFFF, 0xFFFF, LoginOutcome::LoggedIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginReplyFields fields = FullFields();
        fields.firstPacketType = c.type;
        fields.firstPacketBody = Bytes(c.sent, 5);
        // Set apart from the body, though equal to it in these cases: the bytes are all there, so
        // a refusal cannot be due to a short stream.
        fields.announcedBodyBytes = c.announced;
        Reading reading(LoginReplyEncoder::loggedIn(fields, *SeededCipher(LoginSeeds)));
        EXPECT_EQ(reading.run(), c.outcome);
        if (c.outcome == LoginOutcome::Failed) {
            EXPECT_EQ(reading.request.error.ownCode, LoginError::Failed);
            // With 256 announced and sent, 256 must remain: the header was consumed and the body
            // was not touched.
            EXPECT_EQ(reading.channel.remaining(), c.sent) << "the body is not read";
        } else {
            EXPECT_EQ(reading.request.firstPacket.body().capacity(), c.announced);
            EXPECT_EQ(reading.channel.remaining(), 0u);
        }
    }
}

TEST(LoginResponseReader, RefusesTextsWithoutTheirTerminator) {
    const std::array<std::string, 4> strings{"a", "bb", "ccc", "dddd"};
    struct Case {
        const char* name;
        Bytes bytes;
        bool sessionStrings;
        int outcome;
    };
    Bytes refused = LoginReplyEncoder::refused({"one", "two", "three"});
    Bytes refusedCut = refused;
    refusedCut.pop_back();  // the last line's terminator
    // The length after the reply code is lowered to match the shortened body. Otherwise the reader
    // would run out of stream, and the missing terminator would not be what fails.
    refusedCut[2] = static_cast<std::uint8_t>(refusedCut.size() - 3);
    Bytes session = LoginReplyEncoder::sessionData(strings, "text", 77, *SeededCipher(LoginSeeds));
    // The session text's terminator becomes part of the user id: 9 bytes
    // short of what the wanted strings need.
    Bytes sessionShort =
        LoginReplyEncoder::sessionData(std::nullopt, "text", 77, *SeededCipher(LoginSeeds));
    // The last case asks for strings the reply does not carry. The request's flag decides how the
    // reply is read, so both sides have to agree on it.
    const Case cases[] = {
        {"three lines", refused, false, LoginOutcome::Refused},
        {"last line cut", refusedCut, false, LoginOutcome::Failed},
        {"session strings", session, true, LoginOutcome::SessionData},
        {"session strings missing", sessionShort, true, LoginOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading reading(c.bytes);
        EXPECT_EQ(reading.run(c.sessionStrings), c.outcome);
        if (c.outcome == LoginOutcome::Failed) {
            EXPECT_EQ(reading.request.error.ownCode, LoginError::Failed);
        }
    }
    // The loop checks outcomes alone; the two good replies are read again, each in a new Reading,
    // to check what was stored.
    Reading lines(refused);
    ASSERT_EQ(lines.run(), LoginOutcome::Refused);
    EXPECT_EQ(lines.request.messageLines, (std::array<std::string, 3>{"one", "two", "three"}));
    EXPECT_EQ(lines.request.replyCode, 29);
    Reading sessionRead(session);
    ASSERT_EQ(sessionRead.run(true), LoginOutcome::SessionData);
    EXPECT_EQ(sessionRead.request.sessionStrings, strings);
    EXPECT_EQ(sessionRead.request.sessionText, "text");
    EXPECT_EQ(sessionRead.request.userId, 77u);
}

TEST(LoginResponseReader, AnswersAProofOfWorkOrRefusesIt) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint8_t difficulty;
        int result;
    };
    // An accepted challenge does not end the login: the result is the step that reads a further
    // response. Difficulty 33 is refused although its kind is the accepted one.
    const Case cases[] = {
        {"kind 0", 0, 4, LoginStep::ReadResponse},
        {"too hard", 0, 33, LoginOutcome::Failed},
        {"another kind", 1, 4, LoginOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes challenge = LoginReplyEncoder::proofOfWork(c.kind, 7, c.difficulty, "seed");
        Reading reading(challenge);
        EXPECT_EQ(reading.run(), c.result);
        // The reply code is kept for refused challenges as well.
        EXPECT_EQ(reading.request.replyCode, 69);
        if (c.result == LoginOutcome::Failed) {
            EXPECT_EQ(reading.request.error.ownCode, LoginError::Failed);
            EXPECT_TRUE(reading.channel.sent().empty());
            continue;
        }
        // The answer the handler gives for the same challenge, framed.
        Buffer expected(Bytes(challenge.begin() + 3, challenge.end()).size());
        // The payload starts after three bytes, the reply code and a two-byte length.
        std::copy(challenge.begin() + 3, challenge.end(), expected.data());
        // Skips the first payload byte, so the handler starts at the second.
        expected.setPosition(1);
        // A new handler has to give the same answer as the one inside the Reading, so this
        // comparison holds only while an answer depends on nothing but the challenge.
        const std::unique_ptr<Buffer> answer = ProofOfWorkHandler().respond(expected);
        ASSERT_NE(answer, nullptr);
        // The buffer's position marks the end of the answer; bytes beyond it are not part of what
        // is sent.
        EXPECT_EQ(reading.channel.sent(),
                  LoginReplyEncoder::proofOfWorkAnswer({answer->data(), answer->position()}));
    }
}

TEST(LoginResponseReader, ShortRepliesAndUnknownBytes) {
    struct Case {
        const char* name;
        Bytes bytes;
        int outcome;
        int replyCode;
    };
    // A reply code of -1 means the stream ended before one was recorded. Replies 21 and 15 record
    // theirs after their data has arrived, and here 15 announces 4 bytes but brings 2. Reply 61 is
    // recorded before its extra byte is read, so it shows even when that byte is missing. The code
    // is a signed byte: 0xF0 is 240 - 256 = -16.
    const Case cases[] = {
        {"nothing", {}, LoginOutcome::Failed, -1},
        {"wait without its byte", {21}, LoginOutcome::Failed, -1},
        {"reconnect cut", {15, 0, 4, 1, 2}, LoginOutcome::Failed, -1},
        {"unknown byte", {3}, LoginOutcome::Failed, 3},
        {"negative byte", {0xF0}, LoginOutcome::Failed, -16},
        {"date of birth without its byte", {61}, LoginOutcome::Failed, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading reading(c.bytes);
        EXPECT_EQ(reading.run(), c.outcome);
        EXPECT_EQ(reading.request.replyCode, c.replyCode);
        // Holds for the cut reply 61 too: the request for a date of birth is not raised until its
        // byte has been read.
        EXPECT_FALSE(reading.request.dateOfBirthRequested);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
