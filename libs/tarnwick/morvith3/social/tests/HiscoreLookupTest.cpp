// The hiscore lookup: the results model the scripts read, the game-server
// request with its lookup number, the results record of the server's
// reply (made by the fake game server's encoder and cut or altered for the
// malformed cases), and the website's CSV answer and lookup address.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gameserver/HiscoreResultsRecord.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps each packet's type and body; refuses everything when closed.
class BodySink final : public ClientPacketSink {
public:
    bool sendClientPacket(OutboundPacket& packet) override {
        // A refusal comes before anything is recorded, so the two lists hold accepted packets only
        // and stay in step with each other.
        if (closed) return false;
        const Buffer& b = packet.buffer();
        const std::uint64_t length = packet.bodyLength();
        types.push_back(packet.type());
        // The buffer's position stands just behind the body, so the body is the last bodyLength
        // bytes before it; whatever precedes it in the buffer is left out. The bytes are copied,
        // so a test can read them after the packet is gone.
        bodies.emplace_back(b.data() + b.position() - length, b.data() + b.position());
        return true;
    }
    bool closed = false;
    std::vector<int> types;
    std::vector<Bytes> bodies;
};

class HiscoreLookupTest : public testing::Test {
protected:
    // Feeds a reply body straight to the lookup. No request has to be pending: several tests call
    // this without a start just to fill the tables.
    void reply(const Bytes& bytes) {
        Buffer body(bytes.size());
        if (!bytes.empty()) body.appendBytes(bytes.data(), bytes.size());
        // Back to the first byte, since reading goes on from the same position that appending
        // moved.
        body.setPosition(0);
        lookup.cancel();  // as the packet decoder does first
        lookup.readServerResults(body);
    }

    // The order of these members matters: each initialiser uses the one above it, and destruction
    // runs in reverse, so the sink outlives the sender and the sender outlives the lookup.
    BodySink sink;
    ClientPacketSender sender{sink};
    ClientHiscoreLookup lookup{sender, [] { return std::string("http://127.0.0.1:9/"); }};
};

test::HiscoreResultsRecord SampleResults() {
    test::HiscoreResultsRecord record;
    // Each row is an id, a rank and a value. 4000000000 is above the signed 32-bit maximum of
    // 2147483647, so a signed read would turn it negative. Skill 22 has rank -1 but value 0, which
    // still counts as a result.
    record.skills = {{0, 12, 4000000000u}, {22, -1, 0}};
    record.overallRank = 7;
    // Does not fit in 32 bits, so the overall value has to travel and be stored as 64 bits.
    record.overallValue = 13034431000;
    record.activities = {{3, 100, 25}};
    return record;
}

TEST_F(HiscoreLookupTest, ServerRequestWaitsUnderItsNumberUntilCancelled) {
    EXPECT_EQ(lookup.getState(), HiscoreLookup::Idle);
    lookup.start("Zed", 2);
    ASSERT_EQ(sink.bodies.size(), 1u);
    EXPECT_EQ(sink.types[0], 95);
    // Number 1, table code 3, the name and its terminator: 3 + 3 bytes.
    EXPECT_EQ(sink.bodies[0], (Bytes{1, 3, 'Z', 'e', 'd', 0}));
    EXPECT_EQ(lookup.pendingNumber(), 1);
    EXPECT_EQ(lookup.getState(), HiscoreLookup::Running);

    // The code in the packet is not simply the table index: index 2 went out as 3, while index 1
    // goes out as 1. The lookup number rises with each request.
    lookup.start("Zed", 1);  // the first is dropped, the second waits
    EXPECT_EQ(sink.bodies.back(), (Bytes{2, 1, 'Z', 'e', 'd', 0}));
    EXPECT_EQ(lookup.pendingNumber(), 2);
    lookup.cancel();
    EXPECT_EQ(lookup.pendingNumber(), -1);
    EXPECT_EQ(lookup.getState(), HiscoreLookup::Idle);
}

TEST_F(HiscoreLookupTest, RequestsThatCannotBeAnsweredFailAtOnce) {
    struct Case {
        const char* what;
        std::int32_t route;
        std::string name;
        bool closed;
    };
    // A body is the name plus three bytes, so 253 letters make 256, one more than a single length
    // byte can state.
    const Case cases[] = {
        {"name too long to frame", HiscoreLookup::ServerRoute, std::string(253, 'a'), false},
        {"connection refuses", HiscoreLookup::ServerRoute, "Zed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.closed = c.closed;
        lookup.setRoute(c.route);
        lookup.start(c.name, 0);
        // The failure is set within start itself; no tick or reply is needed to see it.
        EXPECT_EQ(lookup.getState(), HiscoreLookup::Failed);
        EXPECT_EQ(lookup.message(), "No response received");
        EXPECT_EQ(lookup.pendingNumber(), -1);
        // Back to idle, so that the next case cannot pass on the failure left by this one.
        lookup.reset();
    }
}

TEST_F(HiscoreLookupTest, TablesOutsideTheTenStartNothing) {
    lookup.start("Zed", 0);
    // Valid tables are 0 to 9. 10 is the first above, -1 the first below, and 256 would pass for
    // table 0 if it were cut to a byte before the check.
    for (const std::int32_t table : {10, -1, 256}) {
        lookup.start("Zed", table);
        // The lookup for table 0 was waiting before the loop, so idle here means that a bad table
        // still drops the pending lookup, although it sends nothing.
        EXPECT_EQ(lookup.getState(), HiscoreLookup::Idle) << table;
    }
    EXPECT_EQ(sink.bodies.size(), 1u);
}

TEST_F(HiscoreLookupTest, ResultsAreStoredAsSent) {
    lookup.start("Zed", 0);
    reply(test::EncodeHiscoreResults(SampleResults()));
    EXPECT_EQ(lookup.getState(), HiscoreLookup::ResultsPresent);
    EXPECT_EQ(lookup.message(), "");
    // Ranks from the game server are kept as they come, 7 as 7, while the website's positive ranks
    // are lowered by one.
    EXPECT_EQ(lookup.overall(), (HiscoreEntry{7, 13034431000}));
    EXPECT_EQ(lookup.skill(0), (HiscoreEntry{12, 4000000000}));
    EXPECT_EQ(lookup.skill(22), (HiscoreEntry{-1, 0}));
    // A skill the reply did not name reads as a default entry.
    EXPECT_EQ(lookup.skill(1), HiscoreEntry{});
    EXPECT_EQ(lookup.activity(3), (HiscoreEntry{100, 25}));
    EXPECT_EQ(lookup.activity(0), HiscoreEntry{});
}

TEST_F(HiscoreLookupTest, MalformedResultsEmptyTheTablesAndFail) {
    const Bytes valid = test::EncodeHiscoreResults(SampleResults());
    // An overall result alone is not enough: with neither skills nor activities the reply counts
    // as having no data, and the overall is emptied too.
    test::HiscoreResultsRecord noEntries;
    noEntries.overallRank = 5;
    noEntries.overallValue = 9;
    test::HiscoreResultsRecord version2 = SampleResults();
    version2.version = 2;
    Bytes shortSkills = valid;
    shortSkills[1] = 3;  // three skills announced, two sent
    Bytes manyActivities = valid;
    // The record ends with a two-byte activity count, high byte first, and one activity of 10
    // bytes, so the count starts 12 bytes before the end. Setting its high byte turns 0x0001 into
    // 0x0101, which is 257.
    manyActivities[valid.size() - 12] = 0x01;  // 257 activities announced
    // Two leading bytes, two skills of 10 bytes each, and 11 of the 12 bytes of the overall rank
    // and value: one byte short.
    const Bytes noOverall(valid.begin(), valid.begin() + 2 + 20 + 11);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "Bad response from server"},
        {"version 2", test::EncodeHiscoreResults(version2), "Version mismatch from server"},
        {"skill count past the end", shortSkills, "Bad response from server"},
        {"overall cut", noOverall, "Bad response from server"},
        {"activity count past the end", manyActivities, "Bad response from server"},
        {"activities cut", Bytes(valid.begin(), valid.end() - 1), "Bad response from server"},
        {"no entries", test::EncodeHiscoreResults(noEntries), "No data found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fills the tables first, so that the empty entries checked below show that the bad reply
        // cleared them and not that they were never filled.
        reply(valid);
        ASSERT_EQ(lookup.getState(), HiscoreLookup::ResultsPresent);
        reply(c.bytes);
        EXPECT_EQ(lookup.getState(), HiscoreLookup::Failed);
        EXPECT_EQ(lookup.message(), c.message);
        EXPECT_EQ(lookup.skill(0), HiscoreEntry{});
        EXPECT_EQ(lookup.overall(), HiscoreEntry{});
    }
}

TEST_F(HiscoreLookupTest, AFailureTextKeepsTheTablesAnUnknownOutcomeDoesNot) {
    reply(test::EncodeHiscoreResults(SampleResults()));
    // Failed does not imply empty tables: a failure text from the server changes state and message
    // but leaves the earlier results readable.
    lookup.failFromServer("No such player");
    EXPECT_EQ(lookup.getState(), HiscoreLookup::Failed);
    EXPECT_EQ(lookup.message(), "No such player");
    EXPECT_EQ(lookup.skill(0).rank, 12);
    // A failure text that reads like the unknown outcome's is still a text.
    lookup.failFromServer(std::string(ClientHiscoreLookup::UnknownReplyText));
    EXPECT_EQ(lookup.skill(0).rank, 12);
    // This outcome does clear the tables. It is told apart by the call made, not by the wording of
    // the message.
    lookup.unknownServerReply();
    EXPECT_EQ(lookup.message(), "Unknown server response");
    EXPECT_EQ(lookup.skill(0), HiscoreEntry{});
    lookup.reset();
    EXPECT_EQ(lookup.getState(), HiscoreLookup::Idle);
    EXPECT_EQ(lookup.message(), "");
}

TEST_F(HiscoreLookupTest, ByNameTheSkillFirstThenTheActivity) {
    reply(test::EncodeHiscoreResults(SampleResults()));
    // Names map to ids in the sample: skill 0 and skill 22 have results there, skill 5 has none,
    // and activity 3 is the only one present.
    lookup.setSkillNames({{"Both", 0}, {"Unranked", 22}, {"Empty", 5}});
    lookup.setActivityNames({{"Both", 3}, {"Empty", 3}, {"Game", 3}});
    struct Case {
        const char* name;
        HiscoreEntry entry;
    };
    const Case cases[] = {
        {"Both", {12, 4000000000}},  // a skill with a result wins
        {"Empty", {100, 25}},        // a skill without one falls back
        {"Unranked", {-1, 0}},       // not -1 and -1: no fallback
        {"Game", {100, 25}},         // an activity only
        {"None", HiscoreEntry{}},    // neither name
    };
    for (const Case& c : cases) EXPECT_EQ(lookup.entryByName(c.name), c.entry) << c.name;
}

TEST_F(HiscoreLookupTest, WebsiteAnswersAreReadLineByLine) {
    std::string full = "-1,1,-1\n";
    // Skill n gets rank n + 1 and value n * 10, so skill 22 is the line "23,99,220" and is stored
    // as rank 22, value 220. The middle field is not kept.
    for (int skill = 0; skill < 23; ++skill)
        full += std::to_string(skill + 1) + ",99," + std::to_string(skill * 10) + "\n";
    // Activity lines have two fields and follow the 23 skills. The last one has no newline and
    // must still be read. Only ranks above zero are lowered: 5 becomes 4, while -1 and 0 stay.
    full += "\n5,6\n-1,-1\n0,3";  // a blank line is skipped
    struct Case {
        const char* what;
        std::string body;
        bool ok;
        std::string message;
        HiscoreEntry overall;
        std::size_t skills;
    };
    // The long value needs more than 32 bits, and its lines end in CR LF. Twenty nines exceed even
    // a signed 64-bit number and must fail, not wrap. A bad skill or activity line also discards
    // the good lines before it, hence the default overall and zero skills. An overall line alone
    // parses well here; the web route turns it into a failure later.
    const std::vector<Case> cases{
        {"full", full, true, "", {-1, -1}, 23},
        {"ranks from 1, a long value",
         "1,2277,4600000000\r\n3,99,13034431\r\n",
         true,
         "",
         {0, 4600000000},
         1},
        {"empty", "", false, "Overall rank data in response malformed", {}, 0},
        {"blank lines only", "\n\n", false, "Overall rank data in response malformed", {}, 0},
        {"overall without its value",
         "4,5\n",
         false,
         "Overall rank data in response malformed",
         {},
         0},
        {"overall out of range",
         "4,5,99999999999999999999\n",
         false,
         "Overall rank data in response malformed",
         {},
         0},
        {"a skill line", "4,5,6\n1,x,2\n", false, "Skill rank data in response malformed", {}, 0},
        {"an activity line",
         full + "\n+-4,2\n",
         false,
         "Game rank data in response malformed",
         {},
         0},
        {"overall only", "2,5,6", true, "", {1, 6}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookup.reset();
        EXPECT_EQ(lookup.parseCsv(c.body), c.ok);
        EXPECT_EQ(lookup.message(), c.message);
        EXPECT_EQ(lookup.overall(), c.overall);
        std::size_t skills = 0;
        // Runs past the 23 skills, so an entry stored under too high an index would be counted as
        // well.
        for (std::int32_t i = 0; i < 30; ++i) skills += lookup.skill(i) != HiscoreEntry{} ? 1 : 0;
        EXPECT_EQ(skills, c.skills);
    }
    lookup.reset();
    ASSERT_TRUE(lookup.parseCsv(full));
    EXPECT_EQ(lookup.skill(0), (HiscoreEntry{0, 0}));
    EXPECT_EQ(lookup.skill(22), (HiscoreEntry{22, 220}));
    EXPECT_EQ(lookup.activity(0), (HiscoreEntry{4, 6}));
    EXPECT_EQ(lookup.activity(1), (HiscoreEntry{-1, -1}));
    EXPECT_EQ(lookup.activity(2), (HiscoreEntry{0, 3}));
    EXPECT_EQ(lookup.activity(3), HiscoreEntry{});
}

TEST(HiscoreLookupAddress, ThePlayerNameIsPercentEncodedAsUtf8) {
    // The name holds one Latin-1 byte, E9, which becomes the UTF-8 pair C3 A9 before escaping. The
    // characters & = and / are escaped so that they cannot split the query, a space becomes %20
    // and not a plus, and ~ - _ . stay plain.
    EXPECT_EQ(ClientHiscoreLookup::lookupAddress("https://secure.test/l=0/a=0/", "hiscore_vethra",
                                                 "Zed Ab~c-d_e.f&g=h/\xE9"),
              "https://secure.test/l=0/a=0/m=hiscore_vethra/hiscore_lookup.ws?player="
              "Zed%20Ab~c-d_e.f%26g%3Dh%2F%C3%A9");
}

}  // namespace
}  // namespace mrth::tarnwick
