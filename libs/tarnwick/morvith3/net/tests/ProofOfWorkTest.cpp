// The proof-of-work answer against fixtures made by Python's hashlib
// (tools/fixtures/make_proof_of_work_fixture.py).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BufferTestUtil.h"
#include "tarnwick/morvith3/net/ProofOfWorkHandler.h"

namespace mrth::tarnwick {
namespace {

using test::BufferOf;
using test::Bytes;
using test::Contents;

// A lone "-" stands for an empty text, since a blank field would be skipped when the line is split
// at spaces and the next field would take its place. Digits are read in pairs, and an odd last
// digit is ignored.
Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    if (hex == "-") return bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Keeps the lines that begin with the kind and a space, and returns them without that prefix. A
// file that cannot be opened gives an empty list, which is why callers check the line count before
// looping.
std::vector<std::string> FixtureLines(const std::string& kind) {
    std::ifstream in(MRTH_SOURCE_DIR "/tools/fixtures/proof_of_work.txt");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(kind + " ", 0) == 0) lines.push_back(line.substr(kind.size() + 1));
    }
    return lines;
}

// A challenge as the connection hands it over: the kind byte already read.
Buffer Challenge(int a, int d, const Bytes& text, bool terminated = true) {
    // Layout: kind byte, a, d, the text, then the terminator unless it is left out. The position
    // is set to 1, so the handler starts at a.
    Bytes bytes{0x00, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(d)};
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (terminated) bytes.push_back(0);
    Buffer buffer = BufferOf(bytes);
    buffer.setPosition(1);
    return buffer;
}

TEST(ProofOfWork, SolvesThePythonFixtures) {
    const auto lines = FixtureLines("solve");
    ASSERT_GE(lines.size(), 6u);
    const ProofOfWorkHandler handler;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        std::istringstream fields(line);
        int a = 0, d = 0;
        std::string text;
        std::uint64_t counter = 0;
        // The numbers are decimal and the text is hex, so texts with spaces or non-ASCII bytes
        // stay a single field.
        fields >> a >> d >> text >> counter;
        Buffer challenge = Challenge(a, d, FromHex(text));
        const auto reply = handler.respond(challenge);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->capacity(), ProofOfWorkHandler::ReplyCapacity);
        EXPECT_EQ(reply->position(), 8u);
        EXPECT_EQ(challenge.position(), challenge.capacity());  // past the terminator
        reply->setPosition(0);
        // readLong is signed while the fixture's counter is unsigned, so the reply is cast before
        // comparing.
        EXPECT_EQ(static_cast<std::uint64_t>(reply->readLong()), counter);
    }
}

TEST(ProofOfWork, CandidateTextsOfLargeCounters) {
    const auto lines = FixtureLines("text");
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        std::istringstream fields(line);
        int a = 0, d = 0;
        std::string text, candidate;
        std::uint64_t counter = 0;
        fields >> a >> d >> text >> counter >> candidate;
        // The text goes through a buffer so that readString turns the packet's bytes into the
        // UTF-8 string candidateText takes. The zeros are fillers: position 3 skips them and the
        // kind byte, and the real a and d are passed directly.
        Buffer challenge = Challenge(0, 0, FromHex(text));
        challenge.setPosition(3);
        const std::string utf8 = challenge.readString();
        const std::string built = ProofOfWorkHandler::candidateText(a, d, utf8, counter);
        const Bytes expected = FromHex(candidate);
        EXPECT_EQ(Bytes(built.begin(), built.end()), expected);
    }
    // Numbers are written in lowercase hex without padding: 0x1F gives "1f", 12 gives "c", then
    // the text "abc", and counter 10 gives "a". Zero still takes one digit, so three zeros around
    // an empty text give "000".
    EXPECT_EQ(ProofOfWorkHandler::candidateText(0x1F, 12, "abc", 10), "1fcabca");
    EXPECT_EQ(ProofOfWorkHandler::candidateText(0, 0, "", 0), "000");
}

// The digest is changed step by step, so the order matters. All zero gives the full 32 * 8 = 256;
// 0x10 in the second byte gives 8 + 3 = 11; 0x80 in the first byte sets the very top bit and gives
// 0, whatever follows.
TEST(ProofOfWork, LeadingZeroBits) {
    std::array<std::uint8_t, 32> digest{};
    EXPECT_EQ(ProofOfWorkHandler::leadingZeroBits(digest), 256);
    digest[1] = 0x10;
    EXPECT_EQ(ProofOfWorkHandler::leadingZeroBits(digest), 11);
    digest[0] = 0x80;
    EXPECT_EQ(ProofOfWorkHandler::leadingZeroBits(digest), 0);
}

// "pre" with its terminator takes 4 bytes and the 7 one more, so the counter belongs at 5 and ends
// at 5 + 8 = 13. The earlier bytes are copied first to show that solve appends and leaves them
// alone.
TEST(ProofOfWork, ReplyAddsExactlyEightBytes) {
    const ProofOfWorkHandler handler;
    Buffer challenge = Challenge(0x1F, 12, {'a', 'b', 'c'});
    Buffer reply(20);
    reply.writeString("pre");
    reply.writeByte(7);
    const Bytes before(reply.data(), reply.data() + 5);
    ASSERT_TRUE(handler.solve(challenge, reply));
    EXPECT_EQ(reply.position(), 13u);
    EXPECT_EQ(Bytes(reply.data(), reply.data() + 5), before);
    reply.setPosition(5);
    EXPECT_EQ(reply.readLong(), 1261);
}

TEST(ProofOfWork, BadChallengesGiveNoReply) {
    const ProofOfWorkHandler handler;
    struct Case {
        const char* name;
        Bytes bytes;  // after the kind byte
    };
    // The first four run out of data at successive fields. The last two are complete but ask for
    // more than 32 zero bits, the highest difficulty used elsewhere in these tests.
    const Case cases[] = {
        {"empty", {}},
        {"A only", {0x1F}},
        {"no text", {0x1F, 0x01}},
        {"unterminated text", {0x1F, 0x01, 'a', 'b'}},
        {"difficulty 33", {0x1F, 33, 0x00}},
        {"difficulty 255", {0x1F, 255, 'a', 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes{0x00};
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        Buffer challenge = BufferOf(bytes);
        challenge.setPosition(1);
        EXPECT_EQ(handler.respond(challenge), nullptr);
    }

    // A challenge framed shorter than its block.
    Buffer framed = Challenge(0x1F, 1, {'a'});
    // The five bytes are kind, a, d, 'a' and the terminator at index 4. A data length of 4 cuts
    // the terminator off although it is still in the block, so reading must stop at the data
    // length and not at the capacity.
    framed.setDataLength(4);
    EXPECT_EQ(handler.respond(framed), nullptr);

    // No room for the counter.
    Buffer challenge = Challenge(0x1F, 0, {});
    Buffer full(10);
    full.setPosition(3);
    EXPECT_FALSE(handler.solve(challenge, full));
    EXPECT_EQ(full.position(), 3u);
}

// The handler keeps a pointer to the flag, so the flag is declared first and outlives it.
TEST(ProofOfWork, CancelStopsTheSearch) {
    std::atomic<bool> cancel{false};
    const ProofOfWorkHandler handler(&cancel);
    Buffer challenge = Challenge(0x1F, 32, {'x'});
    std::unique_ptr<Buffer> reply;
    // Four billion hashes on average: only the flag ends this search.
    std::thread writer([&] { reply = handler.respond(challenge); });
    // Gives the search time to get going, so that the flag interrupts it midway. A slow thread
    // start does not change the outcome, as a flag set beforehand also gives no reply.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel = true;
    // The reply is written by the other thread, so it is read only after the join.
    writer.join();
    EXPECT_EQ(reply, nullptr);

    // One zero bit is met by about every second digest, so a search would end almost at once. No
    // reply shows that the flag is looked at early and that the handler does not reset it.
    Buffer again = Challenge(0x1F, 1, {'x'});
    EXPECT_EQ(handler.respond(again), nullptr);  // still set
}

}  // namespace
}  // namespace mrth::tarnwick
