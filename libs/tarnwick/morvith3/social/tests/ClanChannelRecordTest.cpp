// Clan channels from their full records and deltas: the fields by flags and
// version, the wire order of the rank bytes, the stamp a delta must match,
// deltas refused whole, and indices outside the member list. Records come
// from the fake game server's encoders; the wire order is pinned by bytes
// written out by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gameserver/ClanRecords.h"
#include "tarnwick/morvith3/social/ClanChannel.h"
#include "tarnwick/morvith3/social/ClanChannelDelta.h"
#include "tarnwick/morvith3/social/tests/ClanTestSupport.h"

namespace mrth::tarnwick {
namespace {

using clantest::Bytes;
using clantest::DecodeAll;

constexpr std::int64_t Clan = 0x0102030405060708;

test::ClanChannelRecord TwoMembers() {
    test::ClanChannelRecord record;
    record.clanHash = Clan;
    record.updateNumber = 10;
    record.name = "Hollow";
    record.members = {{0x1111, "Ann", -1, 1, 1}, {0x2222, "bob", 5, 300, 0}};
    return record;
}

std::shared_ptr<ClanChannel> Decode(const test::ClanChannelRecord& record) {
    return DecodeAll<ClanChannel>(test::EncodeClanChannel(record));
}

// The delta decoded and applied; false when it was refused or not applied.
bool Apply(ClanChannel& channel, const test::ClanChannelDeltaRecord& record) {
    const std::unique_ptr<ClanChannelDelta> delta =
        DecodeAll<ClanChannelDelta>(test::EncodeClanChannelDelta(record));
    return delta != nullptr && delta->applyToClanChannel(channel);
}

std::vector<std::string> Names(const ClanChannel& channel) {
    std::vector<std::string> names;
    for (const ClanChannel::Member& member : channel.members)
        names.push_back(member.name.displayText());
    return names;
}

TEST(ClanChannelRecord, FlagsAndVersionChooseTheMemberFields) {
    struct Case {
        bool hashesBit, namesBit;
        std::optional<std::uint8_t> version;
        bool hashes, flags;
    };
    const Case cases[] = {
        // Names are on from the start; without bit 2 the version is 2.
        {false, false, std::nullopt, false, false},
        {true, true, std::nullopt, true, false},
        {false, true, 2, false, false},
        {true, false, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hashesBit << c.namesBit << int{c.version.value_or(0)});
        test::ClanChannelRecord record = TwoMembers();
        record.hashesBit = c.hashesBit;
        record.namesBit = c.namesBit;
        record.version = c.version;
        const std::shared_ptr<ClanChannel> channel = Decode(record);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->useUserHashes, c.hashes);
        EXPECT_TRUE(channel->useNames);
        EXPECT_EQ(channel->clanHash, Clan);
        EXPECT_EQ(channel->updateNumber, 10);
        EXPECT_EQ(channel->name, "Hollow");
        EXPECT_EQ(Names(*channel), (std::vector<std::string>{"Ann", "bob"}));
        EXPECT_EQ(channel->members[0].userHash, c.hashes ? 0x1111 : 0);
        EXPECT_EQ(channel->members[0].rank, -1);
        EXPECT_EQ(channel->members[1].world, 300);
        EXPECT_EQ(channel->members[0].memberFlag, c.flags);
        EXPECT_FALSE(channel->members[1].memberFlag);
        EXPECT_EQ(channel->members[0].extraValue, 0);
    }
}

TEST(ClanChannelRecord, RankBytesAndOptionsInWireOrder) {
    // Flags 0 (version 2), hash, number, "A", option 2, rankLimit2 7,
    // rankLimit1 -3, no members.
    const Bytes full = {0, 0, 0, 0, 0, 0,   0, 0, 9, 0,    0, 0,
                        0, 0, 0, 0, 4, 'A', 0, 2, 7, 0xFD, 0, 0};
    const std::shared_ptr<ClanChannel> channel = DecodeAll<ClanChannel>(full);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->optionFlag);  // any byte but 0
    EXPECT_EQ(channel->rankLimit1, -3);
    EXPECT_EQ(channel->rankLimit2, 7);
    EXPECT_TRUE(channel->members.empty());

    // Type 4 carries rankLimit1 first, and only the option byte 1 is true.
    const Bytes details = {0, 0, 0, 0, 0, 0,   0, 9, 0,    0, 0, 0,
                           0, 0, 0, 4, 4, 'B', 0, 2, 0xFD, 7, 0};
    const std::unique_ptr<ClanChannelDelta> delta = DecodeAll<ClanChannelDelta>(details);
    ASSERT_NE(delta, nullptr);
    ASSERT_TRUE(delta->applyToClanChannel(*channel));
    EXPECT_EQ(channel->name, "B");
    EXPECT_FALSE(channel->optionFlag);
    EXPECT_EQ(channel->rankLimit1, -3);
    EXPECT_EQ(channel->rankLimit2, 7);
    EXPECT_EQ(channel->updateNumber, 5);
}

TEST(ClanChannelRecord, RecordsThatRunOutAreRefused) {
    clantest::ExpectEveryCutRefused<ClanChannel>(test::EncodeClanChannel(TwoMembers()));
    // A count far beyond the bytes left is refused before anything is made.
    test::ClanChannelRecord empty = TwoMembers();
    empty.members.clear();
    Bytes bytes = test::EncodeClanChannel(empty);
    bytes[bytes.size() - 2] = 0xFF;
    bytes[bytes.size() - 1] = 0xFF;
    EXPECT_EQ(DecodeAll<ClanChannel>(bytes), nullptr);
}

TEST(ClanChannelDelta, AppliesOnlyAtItsStampAndAdvancesIt) {
    const std::shared_ptr<ClanChannel> channel = Decode(TwoMembers());
    ASSERT_NE(channel, nullptr);
    test::ClanChannelEntry join;
    join.type = 1;
    join.name = "Cat";
    join.world = 7;
    join.rank = 3;
    join.extraValue = -9;
    join.hash = 0x3333;

    // Another clan, then an earlier and a later number: nothing moves.
    for (const auto& [hash, number] :
         {std::pair<std::int64_t, std::int64_t>{Clan + 1, 10}, {Clan, 9}, {Clan, 11}}) {
        EXPECT_FALSE(Apply(*channel, {hash, number, {join}}));
        EXPECT_EQ(channel->getMemberCount(), 2);
        EXPECT_EQ(channel->updateNumber, 10);
    }
    // An empty delta that matches still advances.
    EXPECT_TRUE(Apply(*channel, {Clan, 10, {}}));
    EXPECT_EQ(channel->updateNumber, 11);
    // Two deltas of one number: the second is out of turn.
    EXPECT_TRUE(Apply(*channel, {Clan, 11, {join}}));
    EXPECT_FALSE(Apply(*channel, {Clan, 11, {join}}));
    EXPECT_EQ(Names(*channel), (std::vector<std::string>{"Ann", "bob", "Cat"}));
    const ClanChannel::Member& cat = channel->members[2];
    EXPECT_EQ(cat.userHash, 0x3333);
    EXPECT_EQ(cat.world, 7);
    EXPECT_EQ(cat.rank, 3);
    EXPECT_EQ(cat.extraValue, -9);
    EXPECT_EQ(channel->updateNumber, 12);
}

TEST(ClanChannelDelta, EntriesChangeMembersAndDetails) {
    const std::shared_ptr<ClanChannel> channel = Decode(TwoMembers());
    ASSERT_NE(channel, nullptr);
    channel->optionFlag = true;
    channel->rankLimit1 = 4;
    test::ClanChannelEntry noHash;  // the byte 0xFF: no hash
    noHash.type = 1;
    noHash.name = "Dee";
    test::ClanChannelEntry update;
    update.type = 2;
    update.index = 0;
    update.rank = 9;
    update.world = 2;
    update.extraValue = 77;
    update.name = "Ann B";
    test::ClanChannelEntry full;
    full.type = 5;
    full.spare = 0xAA;
    full.index = 1;
    full.rank = -2;
    full.world = 65535;
    full.name = "Bob";
    full.flag = 1;
    test::ClanChannelEntry remove;
    remove.type = 3;
    remove.index = 2;
    remove.hash = 0x55;
    test::ClanChannelEntry clearName;
    clearName.type = 4;
    ASSERT_TRUE(Apply(*channel, {Clan, 10, {noHash, update, full, remove, clearName}}));

    EXPECT_EQ(Names(*channel), (std::vector<std::string>{"Ann B", "Bob"}));
    EXPECT_EQ(channel->members[0].rank, 9);
    EXPECT_EQ(channel->members[0].world, 2);
    EXPECT_EQ(channel->members[0].extraValue, 77);
    EXPECT_TRUE(channel->members[0].memberFlag);  // type 2 leaves the flag
    EXPECT_EQ(channel->members[1].rank, -2);
    EXPECT_EQ(channel->members[1].world, 65535);
    EXPECT_TRUE(channel->members[1].memberFlag);
    // An empty name empties the channel's and leaves the option and limits.
    EXPECT_EQ(channel->name, "");
    EXPECT_TRUE(channel->optionFlag);
    EXPECT_EQ(channel->rankLimit1, 4);

    // The hash of an added member without one is -1.
    ASSERT_TRUE(Apply(*channel, {Clan, 11, {noHash}}));
    EXPECT_EQ(channel->members[2].userHash, -1);
}

TEST(ClanChannelDelta, IndicesOutsideTheListAreIgnored) {
    const std::shared_ptr<ClanChannel> channel = Decode(TwoMembers());
    ASSERT_NE(channel, nullptr);
    std::vector<test::ClanChannelEntry> entries;
    for (const int type : {2, 3, 5}) {
        test::ClanChannelEntry entry;
        entry.type = type;
        entry.index = 2;
        entry.name = "Ghost";
        entries.push_back(entry);
    }
    test::ClanChannelEntry rename = entries[0];
    rename.index = 1;
    entries.push_back(rename);
    ASSERT_TRUE(Apply(*channel, {Clan, 10, entries}));
    EXPECT_EQ(Names(*channel), (std::vector<std::string>{"Ann", "Ghost"}));
    EXPECT_EQ(channel->updateNumber, 11);
}

TEST(ClanChannelDelta, UnknownOrCutDeltasAreRefusedWhole) {
    test::ClanChannelEntry join;
    join.type = 1;
    join.name = "Cat";
    const Bytes good = test::EncodeClanChannelDelta({Clan, 10, {join, join}});
    clantest::ExpectEveryCutRefused<ClanChannelDelta>(good);
    // A type 6 after a whole entry: nothing of the delta is kept.
    Bytes unknown = test::EncodeClanChannelDelta({Clan, 10, {join}});
    unknown.back() = 6;
    unknown.push_back(0);
    EXPECT_EQ(DecodeAll<ClanChannelDelta>(unknown), nullptr);
}

TEST(ClanChannelDelta, ARenameReordersTheNames) {
    const std::shared_ptr<ClanChannel> channel = Decode(TwoMembers());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getSortedMemberIndex(), (std::vector<std::int32_t>{0, 1}));
    test::ClanChannelEntry rename;
    rename.type = 2;
    rename.index = 0;
    rename.name = "Zoe";
    ASSERT_TRUE(Apply(*channel, {Clan, 10, {rename}}));
    EXPECT_EQ(channel->getSortedMemberIndex(), (std::vector<std::int32_t>{1, 0}));
    // Capitals find small letters; only A-Z fold.
    EXPECT_EQ(channel->findMember("BOB"), 1);
    EXPECT_EQ(channel->findMember("zoe"), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
