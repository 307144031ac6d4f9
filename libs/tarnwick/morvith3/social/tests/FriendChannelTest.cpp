// The friend channel's full updates (both versions and their member
// counts) and member changes, from the game server's encoders, with the
// faults of a cut packet and of an unknown version.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SocialListTestSupport.h"
#include "core/ErrorStatus.h"
#include "core/NameCodec.h"
#include "gameserver/SocialListRecords.h"
#include "tarnwick/morvith3/social/FriendChannel.h"

namespace mrth::tarnwick {
namespace {

using test::ChannelMemberRecord;
using test::FriendChannelRecord;

using Bytes = std::vector<std::uint8_t>;

// The world text is built from the world number, so world 301 gives "World 301" and a test can
// check both fields from one argument.
ChannelMemberRecord Member(const std::string& name, int world, int rank) {
    return {name, world, rank, "World " + std::to_string(world)};
}

// The owner's name contains a space and the channel name goes in through NameCodec, which gives
// the display-name checks something to change. Members keep the order they are passed in.
FriendChannelRecord Channel(std::vector<ChannelMemberRecord> members) {
    FriendChannelRecord channel;
    channel.ownerName = "Ann Lee";
    channel.channelName = NameCodec::encode("millpond");
    channel.kickRank = 2;
    channel.members = std::move(members);
    return channel;
}

// The channel's fields before the member count.
Bytes Header(const std::string& owner) {
    // Encoding version 1 without a member list leaves one count byte, 255, at the end. Dropping it
    // gives a prefix to which a test can append a count of its own. The same prefix is used in
    // version 2 packets too, as the versions differ here in how the count is written.
    FriendChannelRecord channel = Channel({});
    channel.ownerName = owner;
    channel.hasMemberList = false;
    Bytes bytes = test::EncodeFriendChannel(channel, 1);
    bytes.pop_back();  // the count byte 255
    return bytes;
}

// A member record of a full update is laid out as a member change.
Bytes Records(const std::vector<ChannelMemberRecord>& members) {
    Bytes bytes;
    for (const ChannelMemberRecord& member : members) {
        const Bytes one = test::EncodeChannelMemberChange(member);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// The first argument is taken by value and extended, so the caller's bytes stay as they were and
// calls can be nested.
Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test gets a fresh fixture, so the order counter and own rank start anew. The host is
// declared before the channel because members are built in declaration order and the channel is
// constructed with the host.
class FriendChannelTest : public ::testing::Test {
protected:
    // The return value and the status text are kept apart, since a test may expect one without
    // checking the other.
    struct Outcome {
        bool handled = false;
        std::string error;
    };
    Outcome full(const Bytes& bytes, std::int32_t version) {
        Buffer body = test::BodyOf(bytes);
        ErrorStatus status(ErrorDetails::Capture);
        Outcome outcome;
        outcome.handled = channel.processFullUpdate(body, version, status);
        outcome.error = status.Failed() ? status.Message() : std::string();
        // Holds for cut packets as well: a failed read must not leave the position beyond the end
        // of the body.
        EXPECT_LE(body.position(), body.capacity());
        return outcome;
    }
    // Starts a test from a known member list through a version 2 update. The ASSERT macros need a
    // void function and leave only this helper when they fail; the test that called it goes on.
    void fill(const std::vector<ChannelMemberRecord>& members) {
        const Outcome outcome = full(test::EncodeFriendChannel(Channel(members), 2), 2);
        ASSERT_TRUE(outcome.handled);
        ASSERT_EQ(outcome.error, "");
    }
    std::string change(const Bytes& bytes) {
        Buffer body = test::BodyOf(bytes);
        ErrorStatus status(ErrorDetails::Capture);
        // The result must agree with the status. A change that alters nothing, such as a removal
        // that matches no member, therefore still counts as applied; a cut record does not.
        const bool applied = channel.processUpdate(body, status);
        EXPECT_EQ(applied, !status.Failed());
        return status.Failed() ? status.Message() : std::string();
    }
    std::string change(const ChannelMemberRecord& record) {
        return change(test::EncodeChannelMemberChange(record));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < channel.count(); ++i)
            out.push_back(channel.entry(i)->name.displayText());
        return out;
    }

    test::FakeSocialListHost host;
    FriendChannel channel{host, 0};
};

TEST_F(FriendChannelTest, FullUpdatesReplaceTheMembers) {
    // Before any record names the player, the own rank is 0.
    EXPECT_EQ(channel.ownRank(), 0);
    // "me" is the fake host's local player, so the second record also sets the channel's own rank,
    // here to 3.
    fill({Member("Rowan", 301, 7), Member("me", 302, 3)});
    EXPECT_EQ(channel.ownerName(), "Ann Lee");
    // C2 A0 is the no-break space in UTF-8: the display form replaces the plain space, while
    // ownerName() keeps it.
    EXPECT_EQ(channel.ownerDisplayName(), "Ann\xC2\xA0Lee");
    EXPECT_EQ(channel.channelName(), "millpond");
    EXPECT_EQ(channel.channelDisplayName(), "Millpond");
    EXPECT_EQ(channel.kickRank(), 2);
    EXPECT_EQ(channel.ownRank(), 3);
    ASSERT_EQ(names(), (std::vector<std::string>{"Rowan", "me"}));
    const ChannelMember& rowan = *channel.entry(0);
    EXPECT_EQ(rowan.world, 301);
    EXPECT_EQ(rowan.rank, 7);
    EXPECT_EQ(rowan.worldText, "World 301");
    // Order numbers follow the records as they are stored, starting from 1.
    EXPECT_EQ(rowan.order, 1);
    EXPECT_EQ(channel.entry(1)->order, 2);
    EXPECT_TRUE(channel.isLocalPlayer(*channel.entry(1)));

    // "Bo" and "BO" count as the same name, so the second record must not overwrite world 5 and
    // rank -1 with 6 and 4.
    const Outcome outcome =
        full(test::EncodeFriendChannel(Channel({Member("Bo", 5, -1), Member("BO", 6, 4)}), 1), 1);
    EXPECT_TRUE(outcome.handled);
    ASSERT_EQ(names(), (std::vector<std::string>{"Bo"})) << "the first record of a name wins";
    EXPECT_EQ(channel.entry(0)->world, 5);
    EXPECT_EQ(channel.entry(0)->rank, -1);
    // The counter runs on across full updates: the first one used 1 and 2, so Bo gets 3 although
    // the list was replaced.
    EXPECT_EQ(channel.entry(0)->order, 3);
    EXPECT_EQ(channel.ownRank(), 3) << "kept until a record names the player again";
}

TEST_F(FriendChannelTest, MemberCountsOfBothVersions) {
    struct Case {
        const char* label;
        std::int32_t version;
        Bytes count;
        std::vector<ChannelMemberRecord> records;
        std::vector<std::string> members;
    };
    const std::vector<std::string> before = {"Ann", "Bo"};
    // Version 2 writes the count plus one as a smart, with 0 for no list: 1 is an empty list, and
    // the bytes 80 03 hold 3, which means two members. Version 1 writes the count itself in one
    // byte and keeps 255 for no list.
    const Case cases[] = {
        {"smart 0: no list", 2, {0}, {}, before},
        {"smart 1: empty", 2, {1}, {}, {}},
        {"smart in two bytes", 2, {0x80, 0x03}, {Member("Cy", 1, 0), Member("Dee", 1, 0)},
         {"Cy", "Dee"}},
        {"byte 255: no list", 1, {255}, {}, before},
        {"byte 0: empty", 1, {0}, {}, {}},
        {"byte 1", 1, {1}, {Member("Cy", 1, 0)}, {"Cy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from Ann and Bo. Without members in place, an update with no list could
        // not be told from one with an empty list, as both would end with none.
        fill({Member("Ann", 1, 0), Member("Bo", 1, 0)});
        const Bytes bytes = Joined(Joined(Header("Eve"), c.count), Records(c.records));
        const Outcome outcome = full(bytes, c.version);
        EXPECT_TRUE(outcome.handled);
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(names(), c.members);
        EXPECT_EQ(channel.ownerName(), "Eve") << "the names change with or without a list";
    }
}

TEST_F(FriendChannelTest, KeepsFiveHundredAndReadsThePacketToItsEnd) {
    std::vector<ChannelMemberRecord> members;
    // This makes m0 to m500, one more than the channel holds, and "me" comes after them. Both m500
    // and "me" are thus beyond the capacity.
    for (int i = 0; i < 501; ++i) members.push_back(Member("m" + std::to_string(i), 301, 0));
    members.push_back(Member("me", 301, 5));
    const Bytes bytes = test::EncodeFriendChannel(Channel(members), 2);
    // The body is kept in the test rather than passed through full(), because the exact end
    // position is needed.
    Buffer body = test::BodyOf(bytes);
    ErrorStatus status(ErrorDetails::Capture);
    EXPECT_TRUE(channel.processFullUpdate(body, 2, status));
    EXPECT_FALSE(status.Failed()) << status.Message();
    // Records beyond the capacity are still read, or the position would stop short of the packet's
    // end.
    EXPECT_EQ(body.position(), bytes.size());
    EXPECT_EQ(channel.count(), FriendChannel::Capacity);
    EXPECT_FALSE(channel.contains(PlayerName("m500")));
    EXPECT_EQ(channel.ownRank(), 0) << "a skipped record names nobody";
}

TEST_F(FriendChannelTest, UnknownVersionsEmptyTheChannelAndAreReported) {
    fill({Member("Ann", 1, 0)});
    // These bytes are a valid version 2 packet, so the version number passed with them is the one
    // thing wrong.
    const Bytes bytes = test::EncodeFriendChannel(Channel({Member("Bo", 1, 0)}), 2);
    EXPECT_FALSE(full(bytes, 3).handled);
    EXPECT_EQ(channel.count(), 0);
    EXPECT_EQ(host.reports, (std::vector<std::string>{"Unrecognized process full update version: 3"}));
    // With reporting off, version 0 still empties the channel, but the host's report count stays
    // at the one from version 3.
    host.reporting = false;
    fill({Member("Ann", 1, 0)});
    EXPECT_FALSE(full(bytes, 0).handled);
    EXPECT_EQ(channel.count(), 0);
    EXPECT_EQ(host.reports.size(), 1u);
}

TEST_F(FriendChannelTest, ACutUpdateStopsWithWhatItRead) {
    fill({Member("Ann", 1, 0)});
    const Bytes header = Header("Eve");
    // The cuts run from an empty packet to the whole header without its count byte; that byte, the
    // 2 appended below, is never included.
    for (std::size_t end = 0; end < header.size() + 1; ++end) {
        SCOPED_TRACE(end);
        const Bytes bytes = Joined(header, {2});
        EXPECT_EQ(full(Bytes(bytes.begin(), bytes.begin() + end), 2).error,
                  "FriendChannel.processFullUpdate - channel header cut short");
        // The last cuts contain Eve's name in full, yet the old owner stays: the header fields are
        // taken over only once the count has been read too.
        EXPECT_EQ(channel.ownerName(), "Ann Lee");
        EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
    }
    // The count 3 stands for two members. Cutting one or four bytes from the end falls inside
    // Dee's record, so Cy's is whole and is kept, while Ann is already gone.
    const Bytes whole =
        Joined(Joined(header, {3}), Records({Member("Cy", 1, 0), Member("Dee", 1, 0)}));
    for (const std::size_t cut : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(cut);
        fill({Member("Ann", 1, 0)});
        const Outcome outcome = full(Bytes(whole.begin(), whole.end() - cut), 2);
        EXPECT_FALSE(outcome.handled);
        EXPECT_EQ(outcome.error, "FriendChannel.processFullUpdate - member record cut short");
        EXPECT_EQ(names(), (std::vector<std::string>{"Cy"}));
    }
}

TEST_F(FriendChannelTest, MemberChangesAddRenewAndRemove) {
    fill({Member("Ann", 301, 1), Member("Bo", 302, 0), Member("Cy", 303, 0)});
    EXPECT_EQ(change(Member("me", 304, 4)), "");
    // A change for a name already in the channel renews that entry in place. It keeps its position
    // and the text "Ann", but takes the new world and rank and the next order number, 5, after the
    // 4 given to "me".
    EXPECT_EQ(change(Member("ANN", 305, 2)), "");
    ASSERT_EQ(names(), (std::vector<std::string>{"Ann", "Bo", "Cy", "me"}));
    EXPECT_EQ(channel.ownRank(), 4);
    const ChannelMember& ann = *channel.entry(0);
    EXPECT_EQ(ann.world, 305);
    EXPECT_EQ(ann.rank, 2);
    EXPECT_EQ(ann.worldText, "World 305");
    EXPECT_EQ(ann.order, 5);
    EXPECT_EQ(channel.entry(3)->order, 4);

    // A removal names the member's world: another world removes nothing.
    EXPECT_EQ(change(Member("Bo", 301, FriendChannel::RemovalRank)), "");
    // The world is Bo's, but the name is unknown; a removal has to match in both and is otherwise
    // passed over without an error.
    EXPECT_EQ(change(Member("Nobody", 302, FriendChannel::RemovalRank)), "");
    EXPECT_EQ(channel.count(), 4);
    // The name matches whatever its case, and 302 is Bo's world, so this removal takes effect.
    EXPECT_EQ(change(Member("bo", 302, FriendChannel::RemovalRank)), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Cy", "me"}));

    // One missing byte is enough to refuse the change, and nothing of Dee is stored.
    const Bytes cut = test::EncodeChannelMemberChange(Member("Dee", 1, 0));
    EXPECT_EQ(change(Bytes(cut.begin(), cut.end() - 1)),
              "FriendChannel.processUpdate - member change cut short");
    EXPECT_FALSE(channel.contains(PlayerName("Dee")));
}

TEST_F(FriendChannelTest, AFullChannelTakesNoNewMember) {
    std::vector<ChannelMemberRecord> members;
    for (int i = 0; i < FriendChannel::Capacity; ++i)
        members.push_back(Member("m" + std::to_string(i), 301, 0));
    fill(members);
    // A new name is dropped without an error when the channel is full, since the packet itself is
    // sound.
    EXPECT_EQ(change(Member("Late", 301, 3)), "");
    EXPECT_EQ(channel.count(), FriendChannel::Capacity);
    EXPECT_FALSE(channel.contains(PlayerName("Late")));
    EXPECT_EQ(change(Member("m7", 9, 3)), "");
    EXPECT_EQ(channel.find(PlayerName("m7"))->world, 9) << "a member already in still changes";
}

TEST_F(FriendChannelTest, CachedFlagsAreForgotten) {
    fill({Member("Ann", 1, 0), Member("Bo", 1, 0)});
    // Any values other than 0 would do here; different ones show which flag was reset.
    for (std::int32_t i = 0; i < channel.count(); ++i) {
        channel.entry(i)->friendFlag = 1;
        channel.entry(i)->ignoreFlag = 2;
    }
    // The two caches are cleared separately: forgetting the friend flags must leave the ignore
    // flags at 2.
    channel.clearFriendFlags();
    EXPECT_EQ(channel.entry(1)->friendFlag, 0);
    EXPECT_EQ(channel.entry(1)->ignoreFlag, 2);
    channel.clearIgnoreFlags();
    EXPECT_EQ(channel.entry(0)->ignoreFlag, 0);
}

}  // namespace
}  // namespace mrth::tarnwick
