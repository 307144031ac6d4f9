/*
 * Drives ChatHistory with a clock the tests set, checking storage by message type, lookup by id,
 * arrival order, timestamps and cached social answers. The fixture hands the history a callback
 * that reads m_now, so a test moves time by changing that field, and it pins TZ so that local
 * times come out the same on any machine. Messages go in through add and come back by type and
 * index, newest first. Messages fetched earlier are changed in place by later mode switches and
 * cache resets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/world/ChatHistory.h"
#include "tarnwick/morvith3/world/EntityServices.h"

namespace mrth::tarnwick {
namespace {

// 2024-01-02 03:04:05 UTC.
constexpr std::int64_t FixedSeconds = 1704164645;

class ChatHistoryTest : public ::testing::Test {
protected:
    // POSIX offsets count westward, so UTC-2 lies two hours ahead of UTC: 03:04 there reads 05:04
    // here.
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // Copied before setenv runs, which may overwrite the text getenv points to.
        m_savedZone = zone ? zone : "";
        m_hadZone = zone != nullptr;
        ::setenv("TZ", "UTC-2", 1);
    }
    // An unset TZ differs from an empty one, so m_hadZone decides between restoring and unsetting.
    void TearDown() override {
        if (m_hadZone) {
            ::setenv("TZ", m_savedZone.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
    }

    std::int64_t m_now = FixedSeconds;
    ChatHistory m_history{[this] { return m_now; }};
    std::string m_savedZone;
    bool m_hadZone = false;
};

TEST_F(ChatHistoryTest, TheHundredAndFirstMessageOverwritesTheOldest) {
    for (int i = 0; i < 101; ++i) m_history.add(2, "Aerin", "line " + std::to_string(i), {}, i);
    EXPECT_EQ(m_history.getCount(2), 100);
    EXPECT_FALSE(m_history.findById(0));
    ASSERT_TRUE(m_history.findById(1));
    EXPECT_EQ(m_history.getMessage(2, 0)->m_text, "line 100");
    EXPECT_EQ(m_history.getMessage(2, 99)->m_text, "line 1");
    EXPECT_FALSE(m_history.getMessage(2, 100));
    EXPECT_FALSE(m_history.getMessage(2, -1));
    EXPECT_FALSE(m_history.getMessage(5, 0));
    EXPECT_EQ(m_history.getCount(5), 0);
    EXPECT_EQ(m_history.getMessage(2, 0)->m_cycle, 100);
}

TEST_F(ChatHistoryTest, SenderRankComesFromTheChannelWithoutItsIconTag) {
    EXPECT_EQ(m_history.add(9, "Aerin", "no channel", {}, 0).m_senderChannelRank, 0);
    std::vector<std::string> asked;
    m_history.setChannelRankSource([&](const PlayerName& name) {
        asked.push_back(name.getCanonical());
        return name.getCanonical() == "aerin" ? 3 : 0;
    });
    EXPECT_EQ(m_history.add(9, "<img=2>Aerin", "ranked", {}, 1).m_senderChannelRank, 3);
    EXPECT_EQ(m_history.add(9, "Borin", "not in it", {}, 2).m_senderChannelRank, 0);
    EXPECT_EQ(m_history.add(9, "", "no sender", {}, 3).m_senderChannelRank, 0);
    // The source is asked with the tag stripped and the name folded, and not at all for an empty
    // sender.
    EXPECT_EQ(asked, (std::vector<std::string>{"aerin", "borin"}));
}

TEST_F(ChatHistoryTest, PreviousAndNextFollowArrivalAcrossTypes) {
    m_history.add(2, {}, "a", {}, 0);
    m_history.add(9, {}, "b", {}, 0);
    m_history.add(2, {}, "c", {}, 0);
    // Ids 0, 1 and 2 have types 2, 9 and 2, yet one chain links them. -1 marks either end and also
    // answers an unknown id.
    EXPECT_EQ(m_history.getPreviousId(0), -1);
    EXPECT_EQ(m_history.getNextId(0), 1);
    EXPECT_EQ(m_history.getPreviousId(2), 1);
    EXPECT_EQ(m_history.getNextId(2), -1);
    EXPECT_EQ(m_history.getNextId(77), -1);
    EXPECT_EQ(m_history.getPreviousId(-1), -1);

    // A reused slot leaves the arrival list: its neighbours join up.
    for (int i = 0; i < 100; ++i) m_history.add(9, {}, "x", {}, 0);
    EXPECT_FALSE(m_history.findById(1));
    EXPECT_EQ(m_history.getNextId(0), 2);
    EXPECT_EQ(m_history.getPreviousId(2), 0);

    m_history.clear();
    EXPECT_EQ(m_history.getCount(2), 0);
    EXPECT_EQ(m_history.add(2, {}, "again", {}, 0).id(), 0);
}

TEST_F(ChatHistoryTest, ModeSwitchRebuildsTextsFromStoredStamps) {
    m_history.add(2, "Aerin", "first", {}, 0);
    // 61 minutes on, so the second stamp is 04:05:05 UTC.
    m_now += 3600 + 60;
    m_history.add(2, {}, "second", "Guild", 0);
    const auto first = m_history.getMessage(2, 1);
    const auto second = m_history.getMessage(2, 0);
    EXPECT_EQ(first->m_displayText, "first");

    m_history.setTimestampMode(ChatMessage::TimestampServer);
    EXPECT_EQ(first->m_displayText, "[03:04] first");
    EXPECT_EQ(second->m_displayText, "[04:05] second");
    m_history.setTimestampMode(ChatMessage::TimestampLocal);
    EXPECT_EQ(first->m_displayText, "[05:04] first");
    EXPECT_EQ(second->m_displayText, "[06:05] second");
    m_history.setTimestampMode(ChatMessage::TimestampNone);
    EXPECT_EQ(second->m_displayText, "second");
    EXPECT_EQ(second->m_channel, "Guild");

    m_history.setTimestampMode(ChatMessage::TimestampServer);
    // The dump runs oldest first, puts a colon after a sender if there is one, and leaves out the
    // channel "Guild".
    EXPECT_EQ(m_history.dumpText(), "Aerin:[03:04] first\n[04:05] second\n");
}

class SocialFake : public EntityServices {
public:
    bool isFriend(const PlayerName& name) override {
        ++asked;
        return name.displayText() == "Brannoc";
    }
    bool isIgnored(const PlayerName&) override {
        ++asked;
        return false;
    }
    int asked = 0;
};

TEST_F(ChatHistoryTest, SocialAnswersAreCachedUntilReset) {
    m_history.add(2, ChatHistory::imgTag(1) + "Brannoc", "hi", {}, 0);
    m_history.add(2, {}, "server text", {}, 0);
    const auto fromFriend = m_history.getMessage(2, 1);
    const auto noSender = m_history.getMessage(2, 0);
    EXPECT_EQ(fromFriend->m_sender, "<img=1>Brannoc");
    EXPECT_EQ(fromFriend->m_senderName.displayText(), "Brannoc");

    SocialFake social;
    EXPECT_TRUE(fromFriend->isFromFriend(social));
    EXPECT_TRUE(fromFriend->isFromFriend(social));
    EXPECT_FALSE(fromFriend->isFromIgnored(social));
    // One question for the friend answer and one for the ignore answer; the repeat came from the
    // cache, and a message without a sender asks nothing.
    EXPECT_EQ(social.asked, 2);
    EXPECT_FALSE(noSender->isFromFriend(social));
    EXPECT_EQ(social.asked, 2);

    m_history.resetFriendCaches();
    // State 0 is not yet asked and 2 a cached no, so the friend reset leaves the ignore answer
    // standing.
    EXPECT_EQ(fromFriend->m_fromFriendState, 0);
    EXPECT_EQ(fromFriend->m_fromIgnoredState, 2);
    m_history.resetIgnoreCaches();
    EXPECT_EQ(fromFriend->m_fromIgnoredState, 0);
}

}  // namespace
}  // namespace mrth::tarnwick
