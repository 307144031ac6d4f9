// Clan settings from their full records and deltas: the fields by version
// and flags, the owner and successor rules, bit ranges and variables, and
// deltas applied in order without a stamp. A model test runs seeded random
// delta streams from the fake game server's encoder through the decoder
// and through a plain model written here from the rules, and compares them
// after every delta.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gameserver/ClanRecords.h"
#include "tarnwick/morvith3/social/ClanSettings.h"
#include "tarnwick/morvith3/social/ClanSettingsDelta.h"
#include "tarnwick/morvith3/social/tests/ClanTestSupport.h"

namespace mrth::tarnwick {
namespace {

using clantest::Bytes;
using clantest::DecodeAll;
using SettingsRecord = test::ClanSettingsRecord;
using SettingsEntry = test::ClanSettingsEntry;
using Variable = ClanSettings::Variable;

// Each test encodes a record or delta, decodes it into the client's classes and checks the
// resulting ClanSettings, or calls its setters directly. The random test keeps two states side by
// side: ClanStream draws entries, PlainSettings applies them by its own rules, and ExpectSame
// compares the two. Both must start from the same record and see the same entries in the same
// order, since indices refer to the lists as earlier entries left them. A rule changed in the
// client therefore has to be changed in PlainSettings too.
constexpr std::int32_t OffsetHeaderValue = 16912800;

// The same values serve each version, so a field that a version does not carry shows up as 0 after
// decoding. Several values are negative or at the top of their range to catch a wrong sign or
// width.
SettingsRecord Sample(std::uint8_t version) {
    SettingsRecord record;
    record.version = version;
    record.userHashes = true;
    record.updateNumber = 3;
    record.headerValue1 = 5;
    record.name = "Hollow";
    record.headerValue2 = 99;
    record.baseFlag = 1;
    record.baseOptions = {1, -2, 3, -4};
    record.members = {{0x10, "Ann", 4, 0x0F0F, 65535, 1}, {0x20, "Bob", 2, -1, 7, 2}};
    record.banned = {{0x30, "Spam"}};
    // Each row is type, key, value and text. Key 1 comes twice, first with -5 and last with 8, and
    // the row of type 3 has no matching variable type.
    record.variables = {{0, 1, -5, {}},
                        {1, 2, std::int64_t{1} << 40, {}},
                        {2, 3, 0, "hi"},
                        {3, 4, 0, {}},
                        {0, 1, 8, {}}};
    return record;
}

std::shared_ptr<ClanSettings> Decode(const SettingsRecord& record) {
    return DecodeAll<ClanSettings>(test::EncodeClanSettings(record));
}

void Apply(ClanSettings& settings, const std::vector<SettingsEntry>& entries,
           std::int32_t number = 0) {
    const std::unique_ptr<ClanSettingsDelta> delta =
        DecodeAll<ClanSettingsDelta>(test::EncodeClanSettingsDelta({7, number, entries}));
    // A failed assertion leaves only this helper. The calling test goes on with unchanged
    // settings, so a loop has to check HasFatalFailure itself.
    ASSERT_NE(delta, nullptr);
    delta->applyToClanSettings(settings);
}

std::vector<std::int32_t> Ranks(const ClanSettings& settings) {
    std::vector<std::int32_t> ranks;
    for (const ClanSettings::Member& member : settings.members) ranks.push_back(member.rank);
    return ranks;
}

// Settings of the given ranks, as a full record makes them.
std::shared_ptr<ClanSettings> WithRanks(const std::vector<std::int8_t>& ranks) {
    // Going through the decoder means the owner rule has already run: {5, 5} comes back as {126,
    // 5}.
    SettingsRecord record;
    for (std::size_t i = 0; i < ranks.size(); ++i)
        record.members.push_back({0, "m" + std::to_string(i), ranks[i], 0, 0, 0});
    return Decode(record);
}

TEST(ClanSettingsRecord, VersionsChooseTheFields) {
    for (std::uint8_t version = 1; version <= 6; ++version) {
        SCOPED_TRACE(int{version});
        const std::shared_ptr<ClanSettings> s = Decode(Sample(version));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->updateNumber, 3);
        EXPECT_EQ(s->name, "Hollow");
        // Up to version 3 a value other than 0 is moved by the offset, so 5 becomes 16912805. From
        // version 4 it is taken as it stands.
        EXPECT_EQ(s->headerValue1, version <= 3 ? 5 + OffsetHeaderValue : 5);
        EXPECT_EQ(s->headerValue2, version >= 4 ? 99 : 0);
        EXPECT_TRUE(s->baseFlag);
        EXPECT_EQ(s->baseOption2, -2);
        EXPECT_EQ(s->baseOption4, -4);
        ASSERT_EQ(s->memberCount(), 2);
        const ClanSettings::Member& ann = s->members[0];
        const ClanSettings::Member& bob = s->members[1];
        EXPECT_EQ(ann.name, "Ann");
        EXPECT_EQ(bob.userHash, 0x20);
        EXPECT_EQ(ann.bits, version >= 2 ? 0x0F0F : 0);
        EXPECT_EQ(bob.bits, version >= 2 ? -1 : 0);
        // 65535 would come out as -1 if the field were read as a signed 16-bit number.
        EXPECT_EQ(ann.joinValue, version >= 5 ? 65535 : 0);
        EXPECT_EQ(ann.flag, version >= 6);
        EXPECT_FALSE(bob.flag);  // the byte 2 is not 1
        // Ann's record says rank 4, but hers is the highest, so decoding makes her the owner and
        // stores 126.
        EXPECT_EQ(Ranks(*s), (std::vector<std::int32_t>{126, 2}));
        EXPECT_EQ(s->bannedNames, (std::vector<std::string>{"Spam"}));
        EXPECT_EQ(s->bannedHashes, (std::vector<std::int64_t>{0x30}));
        if (version < 3) {
            EXPECT_TRUE(s->variables.empty());
            continue;
        }
        // Type 3 makes no variable; the later key 1 wins.
        ASSERT_EQ(s->variables.size(), 3u);
        std::int32_t value = 0;
        ASSERT_TRUE(s->getIntVariable(1, value));
        EXPECT_EQ(value, 8);
        EXPECT_EQ(s->variables.at(2).type, Variable::Type::Long);
        EXPECT_EQ(s->variables.at(2).value, std::int64_t{1} << 40);
        EXPECT_EQ(s->variables.at(3).text, "hi");
        // Key 2 holds a long, and reading it as an int fails rather than cutting the value down.
        EXPECT_FALSE(s->getIntVariable(2, value));
    }
}

TEST(ClanSettingsRecord, HeaderOffsetFlagsAndCuts) {
    SettingsRecord zero = Sample(3);
    zero.headerValue1 = 0;
    ASSERT_NE(Decode(zero), nullptr);
    // Zero is the exception to the offset: it stays 0 even at version 3.
    EXPECT_EQ(Decode(zero)->headerValue1, 0);
    // Without names and hashes the members and banned users carry neither.
    SettingsRecord bare = Sample(6);
    bare.userHashes = false;
    bare.names = false;
    const std::shared_ptr<ClanSettings> s = Decode(bare);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->members[0].name, "");
    EXPECT_EQ(s->members[0].userHash, 0);
    EXPECT_EQ(s->findMember("Ann"), -1);
    // The banned user still takes a place in the list, with an empty name, so the list keeps its
    // length.
    EXPECT_EQ(s->bannedNames, (std::vector<std::string>{""}));

    clantest::ExpectEveryCutRefused<ClanSettings>(test::EncodeClanSettings(Sample(6)));
    clantest::ExpectEveryCutRefused<ClanSettings>(test::EncodeClanSettings(Sample(1)));
}

TEST(ClanSettingsOwners, FollowTheRanks) {
    const std::shared_ptr<ClanSettings> a = WithRanks({125, 120, 126});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ownerIndex, 2);
    EXPECT_EQ(a->successorIndex, 0);
    const std::shared_ptr<ClanSettings> b = WithRanks({5, 5});
    ASSERT_NE(b, nullptr);
    // On a tie the first member wins and is raised from 5 to 126.
    EXPECT_EQ(Ranks(*b), (std::vector<std::int32_t>{126, 5}));
    EXPECT_EQ(b->successorIndex, -1);

    // The owner steps down only for a rank-125 member, who takes over.
    const std::shared_ptr<ClanSettings> s = WithRanks({126, 10, 20});
    ASSERT_NE(s, nullptr);
    // No member has rank 125 yet, so the owner may not step down.
    EXPECT_FALSE(s->setMemberRank(0, 0));
    EXPECT_FALSE(s->setMemberRank(1, 126));
    // 125 is the highest rank this call gives. Ownership passes only by makeOwner or by the owner
    // leaving or stepping down.
    EXPECT_FALSE(s->setMemberRank(1, 127));
    // The member already has rank 20, and a call that changes nothing returns false.
    EXPECT_FALSE(s->setMemberRank(2, 20));
    EXPECT_TRUE(s->setMemberRank(1, 125));
    EXPECT_EQ(s->successorIndex, 1);
    EXPECT_TRUE(s->setMemberRank(0, 0));
    // With the owner at 0 the ranks are {0, 125, 20}. Member 1 is now the highest and is raised to
    // 126, which leaves nobody at 125 to be successor.
    EXPECT_EQ(Ranks(*s), (std::vector<std::int32_t>{0, 126, 20}));
    EXPECT_EQ(s->ownerIndex, 1);
    EXPECT_EQ(s->successorIndex, -1);
    EXPECT_FALSE(s->setMemberRank(3, 0));

    // makeOwner: the old owner becomes the successor at 125.
    EXPECT_TRUE(s->makeOwner(2));
    EXPECT_EQ(Ranks(*s), (std::vector<std::int32_t>{0, 125, 126}));
    EXPECT_EQ(s->ownerIndex, 2);
    EXPECT_EQ(s->successorIndex, 1);
    EXPECT_FALSE(s->makeOwner(2));
    EXPECT_FALSE(s->makeOwner(-1));
}

TEST(ClanSettingsOwners, MembersComeAndGo) {
    ClanSettings s;
    // The hash flag is left off, so the hashes passed to addMember below are dropped and stored as
    // 0.
    s.useNames = true;
    ASSERT_TRUE(s.addBanned(-1, "Spam"));
    ASSERT_TRUE(s.addMember(1, "Ann", 3));  // first of an ownerless clan
    ASSERT_TRUE(s.addMember(2, "Bob", 0));
    EXPECT_EQ(Ranks(s), (std::vector<std::int32_t>{126, 0}));
    EXPECT_EQ(s.ownerIndex, 0);
    EXPECT_EQ(s.members[0].joinValue, 3);
    EXPECT_EQ(s.members[0].userHash, 0);  // hashes are not carried
    // Read before the next member joins, so that an order kept from here would fail the check
    // after it.
    EXPECT_EQ(s.getSortedMemberIndex(), (std::vector<std::int32_t>{0, 1}));
    ASSERT_TRUE(s.addMember(3, "al", 0));
    EXPECT_EQ(s.getSortedMemberIndex(), (std::vector<std::int32_t>{2, 0, 1}));

    // Removing the owner makes the first of the highest rank owner.
    EXPECT_TRUE(s.removeMember(0));
    // Bob and "al" both have rank 0, so the first in the list takes over. Bob has moved from index
    // 1 to 0.
    EXPECT_EQ(s.ownerIndex, 0);
    EXPECT_EQ(s.members[0].name, "Bob");
    EXPECT_FALSE(s.removeMember(2));
    EXPECT_TRUE(s.removeMember(1));
    EXPECT_TRUE(s.removeMember(0));
    EXPECT_EQ(s.ownerIndex, -1);
    EXPECT_EQ(s.successorIndex, -1);
    EXPECT_EQ(s.bannedNames, (std::vector<std::string>{"Spam"}));
    EXPECT_FALSE(s.removeBanned(1));
    EXPECT_TRUE(s.removeBanned(0));
    EXPECT_EQ(s.bannedCount(), 0);

    // Without an owner makeOwner changes only the member it names.
    ClanSettings ownerless;
    // The members are set directly and updateOwner is not called, so ownerIndex is still -1
    // although there are members.
    ownerless.members = {{"a", 3, 0, 0, false}, {"b", 125, 0, 0, false}};
    EXPECT_TRUE(ownerless.makeOwner(0));
    EXPECT_EQ(Ranks(ownerless), (std::vector<std::int32_t>{126, 125}));
    EXPECT_EQ(ownerless.ownerIndex, 0);
    // "b" has rank 125 but is not picked up: makeOwner does not search the ranks again.
    EXPECT_EQ(ownerless.successorIndex, -1);
}

TEST(ClanSettingsBits, RangesOfMemberBitsAndIntVariables) {
    ClanSettings s;
    s.members = {{"a", 0, 0, 0, false}};
    EXPECT_TRUE(s.setMemberBits(0, -1, 0, 31));
    EXPECT_EQ(s.members[0].bits, -1);
    EXPECT_EQ(s.getMemberBits(0, 0, 31), -1);
    // Bits 28 to 31 are all set and read as -1, not 15, because the range reaches the sign bit.
    EXPECT_EQ(s.getMemberBits(0, 28, 31), -1);  // the sign kept
    EXPECT_FALSE(s.setMemberBits(0, -1, 0, 31));
    // Ranges with a bit above 31 are ignored; a start above the end is empty.
    EXPECT_FALSE(s.setMemberBits(0, 0, 40, 45));
    EXPECT_FALSE(s.setMemberBits(0, 0, 3, 40));
    EXPECT_FALSE(s.setMemberBits(0, 0, 5, 3));
    EXPECT_FALSE(s.setMemberBits(1, 0, 0, 3));
    EXPECT_EQ(s.members[0].bits, -1);
    // Only the value's bits that fit the range land: these are there.
    EXPECT_FALSE(s.setMemberBits(0, 0x0F, 4, 6));
    // The call above moves 0x0F to 0xF0 and keeps 0x70 of it, bits that were already set. This one
    // clears those three bits, turning the last byte from 0xFF into 0x8F.
    EXPECT_TRUE(s.setMemberBits(0, 0, 4, 6));
    EXPECT_EQ(static_cast<std::uint32_t>(s.members[0].bits), 0xFFFFFF8Fu);
    // Bits 4 to 7 of 0x8F are 1000. The range ends below bit 31, so they read as 8 and not as a
    // negative number.
    EXPECT_EQ(s.getMemberBits(0, 4, 7), 8);

    // A variable that does not exist starts from 0, so 3 placed at bit 2 gives 12.
    EXPECT_TRUE(s.setIntVariableBits(7, 3, 2, 3));
    std::int32_t value = 0;
    ASSERT_TRUE(s.getIntVariable(7, value));
    EXPECT_EQ(value, 12);
    // 7 moved to bit 2 is 28, and the range keeps only 12 of it, which is already stored.
    EXPECT_FALSE(s.setIntVariableBits(7, 7, 2, 3));  // the same bits land
    EXPECT_FALSE(s.setIntVariableBits(7, 1, 32, 33));
    EXPECT_TRUE(s.setLongVariable(7, 1));
    // The type changes even though the number stays 1, so the call reports a change.
    EXPECT_TRUE(s.setIntVariableBits(7, 1, 0, 0));  // a long becomes an int
    ASSERT_TRUE(s.getIntVariable(7, value));
    EXPECT_EQ(value, 1);
}

TEST(ClanSettingsVariables, SetsAndCutsAtWholeCharacters) {
    ClanSettings s;
    EXPECT_TRUE(s.setIntVariable(1, -3));
    EXPECT_FALSE(s.setIntVariable(1, -3));
    EXPECT_EQ(s.variables.at(1).value, -3);
    EXPECT_TRUE(s.setLongVariable(1, -3));  // another type is a change
    EXPECT_FALSE(s.setLongVariable(1, -3));
    EXPECT_TRUE(s.setStringVariable(2, std::string(100, 'a')));
    EXPECT_EQ(s.variables.at(2).text, std::string(80, 'a'));
    // The text is cut before it is compared: 90 letters become the same 80 that are stored, so
    // nothing changes.
    EXPECT_FALSE(s.setStringVariable(2, std::string(90, 'a')));
    // A two-byte character across the 80th byte stays whole or goes.
    EXPECT_TRUE(s.setStringVariable(3, std::string(79, 'b') + "\xC3\xA9" + "cc"));
    // 79 bytes and a two-byte character make 81, so the character is dropped whole. The "cc"
    // behind it does not move up into the free byte.
    EXPECT_EQ(s.variables.at(3).text, std::string(79, 'b'));
    // 78 bytes and the two-byte character make exactly 80, so it is kept.
    EXPECT_TRUE(s.setStringVariable(4, std::string(78, 'b') + "\xC3\xA9" + "cc"));
    EXPECT_EQ(s.variables.at(4).text, std::string(78, 'b') + "\xC3\xA9");
}

TEST(ClanSettingsDelta, EntriesApplyInOrderWithoutAStamp) {
    const std::shared_ptr<ClanSettings> s = Decode(Sample(6));
    ASSERT_NE(s, nullptr);
    std::vector<SettingsEntry> entries(8);
    entries[0].type = 13;  // Cat joins with a value
    entries[0].text = "Cat";
    entries[0].joinValue = 40000;
    entries[0].hash = 0x44;
    entries[1].type = 2;  // Bob to 125
    entries[1].index = 1;
    entries[1].rank = 125;
    entries[2].type = 12;
    entries[2].text = "Glade";
    entries[2].value = -7;
    entries[3].type = 4;
    entries[3].flag = 0;
    entries[3].options = {9, 8, 7, 6};
    entries[4].type = 8;  // the whole int is the key
    // Bit 30 is set. If the top two bits were dropped, this would become key 1, which the record
    // already uses.
    entries[4].key = 0x40000001;
    entries[4].value = 5;
    entries[5].type = 3;
    entries[5].text = "Troll";
    // Troll was added by the entry before, so removing index 0 takes Spam and leaves Troll as the
    // only banned user.
    entries[6].type = 6;  // the first banned user goes
    entries[6].index = 0;
    // Index 2 is Cat, who is in the list only because the first entry has already been applied.
    entries[7].type = 14;
    entries[7].index = 2;
    entries[7].flag = 1;
    // Any clan and any number: the settings' own number moves on.
    Apply(*s, entries, 1234);
    // The record's number 3 goes up by one for the whole delta of eight entries. The 1234 that was
    // sent plays no part.
    EXPECT_EQ(s->updateNumber, 4);
    EXPECT_EQ(Ranks(*s), (std::vector<std::int32_t>{126, 125, 0}));
    EXPECT_EQ(s->successorIndex, 1);
    EXPECT_EQ(s->members[2].name, "Cat");
    EXPECT_EQ(s->members[2].userHash, 0x44);
    EXPECT_EQ(s->members[2].joinValue, 40000);
    EXPECT_TRUE(s->members[2].flag);
    EXPECT_EQ(s->name, "Glade");
    EXPECT_EQ(s->headerValue2, -7);
    EXPECT_FALSE(s->baseFlag);
    EXPECT_EQ(s->baseOption1, 9);
    EXPECT_EQ(s->baseOption4, 6);
    std::int32_t value = 0;
    ASSERT_TRUE(s->getIntVariable(0x40000001, value));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(s->bannedNames, (std::vector<std::string>{"Troll"}));
    // The ban entry carried no hash, and in settings that use hashes this is stored as -1.
    EXPECT_EQ(s->bannedHashes, (std::vector<std::int64_t>{-1}));

    // Indices outside the lists are ignored; the number still moves.
    std::vector<SettingsEntry> outside;
    for (const int type : {2, 5, 6, 7, 14, 15}) {
        SettingsEntry entry;
        entry.type = type;
        entry.index = 9;
        // Makes the bit range of type 7 a valid one, so that only the index is a reason to ignore
        // the entry.
        entry.endBit = 31;
        outside.push_back(entry);
    }
    Apply(*s, outside);
    EXPECT_EQ(Ranks(*s), (std::vector<std::int32_t>{126, 125, 0}));
    EXPECT_EQ(s->bannedCount(), 1);
    EXPECT_EQ(s->updateNumber, 5);
}

TEST(ClanSettingsDelta, UnknownOrCutDeltasAreRefusedWhole) {
    SettingsEntry join;
    join.type = 1;
    join.text = "Cat";
    clantest::ExpectEveryCutRefused<ClanSettingsDelta>(
        test::EncodeClanSettingsDelta({7, 1, {join, join}}));
    Bytes unknown = test::EncodeClanSettingsDelta({7, 1, {join}});
    // The last byte closes the list of entries. It is replaced by 16, one above the highest type,
    // and a new closing 0 follows, so the delta is refused for its type and not for being too
    // short.
    unknown.back() = 16;
    unknown.push_back(0);
    EXPECT_EQ(DecodeAll<ClanSettingsDelta>(unknown), nullptr);
}

// The rules of clan settings written plainly, apart from the client's code.
struct PlainSettings {
    struct Member {
        std::int64_t hash = 0;
        std::string name;
        std::int32_t rank = 0;
        // Unsigned, so that shifts and masks work on all 32 bits. ExpectSame casts the client's
        // signed field to match.
        std::uint32_t bits = 0;
        std::int32_t joinValue = 0;
        bool flag = false;
    };
    struct Value {
        Variable::Type type = Variable::Type::Int;
        // Holds ints and longs alike. A string leaves it at 0.
        std::int64_t value = 0;
        std::string text;
    };

    // Copied from the record and not touched by deltas. When one is off, joining members and new
    // bans get hash 0 or an empty name, whatever the entry says.
    bool hashes = false;
    bool names = false;
    std::int32_t updateNumber = 0;
    std::string name;
    std::int32_t headerValue2 = 0;
    bool baseFlag = false;
    std::array<std::int32_t, 4> options{};
    std::vector<Member> members;
    // Hash and name as one pair, where ClanSettings keeps them in two lists of the same length.
    std::vector<std::pair<std::int64_t, std::string>> banned;
    std::map<std::int32_t, Value> variables;
    // Both are positions in members, or -1 for none, so they must be worked out again whenever a
    // member is removed.
    std::int32_t owner = -1;
    std::int32_t successor = -1;

    bool hasMember(std::int32_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < members.size();
    }

    // The owner is the first member of the highest rank; the successor the
    // first other member of rank 125.
    void rank() {
        // Only a strictly higher rank replaces the owner, so the first of equals stays. For {125,
        // 120, 126} the owner moves from 0 to 2 and the successor is 0. An empty list leaves both
        // at -1.
        owner = successor = -1;
        for (std::size_t i = 0; i < members.size(); ++i)
            if (owner == -1 || members[i].rank > members[static_cast<std::size_t>(owner)].rank)
                owner = static_cast<std::int32_t>(i);
        // A second pass, because the final owner must be known before it can be left out: in {0,
        // 125, 20} member 1 is the owner and not the successor.
        for (std::size_t i = 0; i < members.size(); ++i)
            if (successor == -1 && static_cast<std::int32_t>(i) != owner && members[i].rank == 125)
                successor = static_cast<std::int32_t>(i);
        if (owner != -1) members[static_cast<std::size_t>(owner)].rank = 126;
    }

    // Returns false when either end is above 31, which also keeps the shift within 32 bits. A
    // start above the end returns true with an empty mask, and place then changes nothing. Bits 4
    // to 6 give 0x70.
    static bool mask(std::int32_t start, std::int32_t end, std::uint32_t& out) {
        if (start > 31 || end > 31) return false;
        out = 0;
        for (std::int32_t bit = start; bit <= end; ++bit) out |= std::uint32_t{1} << bit;
        return true;
    }

    static void place(std::uint32_t& bits, std::int64_t value, std::int32_t start,
                      std::uint32_t m) {
        // Value bits that fall outside the range are masked off: 0x0F at start 4 with mask 0x70
        // places 0x70. The shift is done unsigned so that negative values are fine.
        const auto placed =
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) << start) & m;
        bits = (bits & ~m) | placed;
    }

    static std::string cut(const std::string& text) {
        std::string kept;
        std::size_t i = 0;
        while (i < text.size()) {
            const auto lead = static_cast<unsigned char>(text[i]);
            // The first byte of a UTF-8 character tells its length. This relies on well-formed
            // text, which is all that ClanStream makes.
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // Stops at the first character that does not fit, so a shorter one after it is not
            // pulled forward.
            if (kept.size() + length > 80) break;
            kept += text.substr(i, length);
            i += length;
        }
        return kept;
    }

    void apply(const SettingsEntry& e) {
        const auto index = static_cast<std::size_t>(e.index);
        switch (e.type) {
            case 1:
            case 13: {
                Member m;
                // A missing hash becomes -1 in settings with hashes. Without them it is 0 even if
                // the entry sends one.
                m.hash = hashes ? e.hash.value_or(-1) : 0;
                m.name = names ? e.text : std::string();
                m.joinValue = e.type == 13 ? e.joinValue : 0;
                // Only the first member of an empty clan gets here. The index is taken before the
                // push, when the size is still the new member's position.
                if (owner == -1) {
                    m.rank = 126;
                    owner = static_cast<std::int32_t>(members.size());
                }
                members.push_back(m);
                break;
            }
            case 2:
                if (!hasMember(e.index) || e.rank > 125) break;
                // The owner can be moved only while a successor of rank 125 is there to take over.
                if (e.index == owner &&
                    (successor == -1 || members[static_cast<std::size_t>(successor)].rank < 125))
                    break;
                // This has to come before rank(). After type 15 the successor can be a later 125
                // than the first, as when owner 1 of {125, 126, 0} gives way to member 2: the
                // successor is 1, and a needless rank() would make it 0.
                if (members[index].rank == e.rank) break;
                members[index].rank = e.rank;
                // This can hand the rank back: an owner at 0 set to 125 ahead of a successor at 1
                // gives {125, 125}, and the first of them is raised to 126 again.
                rank();
                break;
            case 3:
                banned.emplace_back(hashes ? e.hash.value_or(-1) : 0,
                                    names ? e.text : std::string());
                break;
            case 4:
                baseFlag = e.flag == 1;
                for (std::size_t i = 0; i < 4; ++i) options[i] = e.options[i];
                break;
            case 5:
                if (!hasMember(e.index)) break;
                members.erase(members.begin() + e.index);
                // The members behind the removed one have moved down by one, so the old owner and
                // successor positions no longer hold.
                rank();
                break;
            case 6:
                if (index < banned.size()) banned.erase(banned.begin() + e.index);
                break;
            case 7: {
                std::uint32_t m = 0;
                if (hasMember(e.index) && mask(e.startBit, e.endBit, m))
                    place(members[index].bits, e.value, e.startBit, m);
                break;
            }
            case 8:
                variables[e.key] = {Variable::Type::Int, static_cast<std::int32_t>(e.value), {}};
                break;
            case 9:
                variables[e.key] = {Variable::Type::Long, e.value, {}};
                break;
            case 10:
                variables[e.key] = {Variable::Type::String, 0, cut(e.text)};
                break;
            case 11: {
                std::uint32_t m = 0;
                // Checked before the map is touched, because operator[] below would create the
                // variable. An empty range passes and does create one, with value 0.
                if (!mask(e.startBit, e.endBit, m)) break;
                Value& v = variables[e.key];
                // Only an int keeps its old bits. A long or a string starts again from 0 and
                // becomes an int.
                std::uint32_t bits =
                    v.type == Variable::Type::Int ? static_cast<std::uint32_t>(v.value) : 0;
                if (v.type != Variable::Type::Int) v = {};
                place(bits, e.value, e.startBit, m);
                // Goes through a signed 32-bit int, so a set bit 31 makes the stored 64-bit value
                // negative.
                v.value = static_cast<std::int32_t>(bits);
                break;
            }
            case 12:
                name = e.text;
                headerValue2 = static_cast<std::int32_t>(e.value);
                break;
            case 14:
                if (hasMember(e.index)) members[index].flag = e.flag == 1;
                break;
            case 15:
                // The rank is tested as well as the position, since a record with ranks {126, 127}
                // leaves two members at 126 with member 1 as the owner.
                if (!hasMember(e.index) || e.index == owner || members[index].rank == 126) break;
                if (hasMember(owner)) {
                    // The old owner becomes the successor directly, even if another member of rank
                    // 125 stands earlier in the list. Calling rank() here would pick that one
                    // instead.
                    members[static_cast<std::size_t>(owner)].rank = 125;
                    successor = owner;
                }
                members[index].rank = 126;
                owner = e.index;
                break;
            default:
                break;
        }
    }
};

void ExpectSame(const ClanSettings& s, const PlainSettings& p) {
    EXPECT_EQ(s.updateNumber, p.updateNumber);
    EXPECT_EQ(s.name, p.name);
    EXPECT_EQ(s.headerValue2, p.headerValue2);
    EXPECT_EQ(s.baseFlag, p.baseFlag);
    EXPECT_EQ(
        (std::array<std::int32_t, 4>{s.baseOption1, s.baseOption2, s.baseOption3, s.baseOption4}),
        p.options);
    // The sizes are asserted before the loops index into both lists. A failure ends this function,
    // and the caller's loop stops through HasFatalFailure.
    ASSERT_EQ(s.members.size(), p.members.size());
    for (std::size_t i = 0; i < p.members.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.members[i].userHash, p.members[i].hash);
        EXPECT_EQ(s.members[i].name, p.members[i].name);
        EXPECT_EQ(s.members[i].rank, p.members[i].rank);
        EXPECT_EQ(static_cast<std::uint32_t>(s.members[i].bits), p.members[i].bits);
        EXPECT_EQ(s.members[i].joinValue, p.members[i].joinValue);
        EXPECT_EQ(s.members[i].flag, p.members[i].flag);
    }
    EXPECT_EQ(s.ownerIndex, p.owner);
    EXPECT_EQ(s.successorIndex, p.successor);
    ASSERT_EQ(s.bannedNames.size(), p.banned.size());
    ASSERT_EQ(s.bannedHashes.size(), p.banned.size());
    for (std::size_t i = 0; i < p.banned.size(); ++i) {
        EXPECT_EQ(s.bannedHashes[i], p.banned[i].first);
        EXPECT_EQ(s.bannedNames[i], p.banned[i].second);
    }
    // Equal sizes together with each plain key being found mean that the client holds no extra
    // variable.
    ASSERT_EQ(s.variables.size(), p.variables.size());
    for (const auto& [key, v] : p.variables) {
        SCOPED_TRACE(key);
        ASSERT_EQ(s.variables.count(key), 1u);
        const Variable& got = s.variables.at(key);
        EXPECT_EQ(got.type, v.type);
        EXPECT_EQ(got.value, v.value);
        EXPECT_EQ(got.text, v.text);
    }
}

// Random valid records and entries from a seeded generator, over small
// pools so that names, keys, ranks and indices meet.
class ClanStream {
public:
    // In one build the same seed gives the same draws, so the seed and step shown with a failure
    // are enough to repeat it.
    explicit ClanStream(std::uint32_t seed) : m_random(seed) {}

    // No variables are drawn, so the plain model can start with an empty map and they come in
    // through the deltas. There may be no members at all, which tests a clan without an owner.
    SettingsRecord record() {
        SettingsRecord r;
        r.userHashes = pick(2) == 0;
        r.names = pick(4) != 0;
        r.updateNumber = static_cast<std::int32_t>(pick(1000));
        r.name = text(8);
        const std::uint32_t members = pick(6);
        for (std::uint32_t i = 0; i < members; ++i)
            r.members.push_back(
                {hashValue(), text(6), rankValue(), static_cast<std::int32_t>(m_random()),
                 static_cast<std::uint16_t>(pick(65536)), static_cast<std::uint8_t>(pick(2))});
        const std::uint32_t banned = pick(3);
        for (std::uint32_t i = 0; i < banned; ++i) r.banned.push_back({hashValue(), text(6)});
        return r;
    }

    SettingsEntry entry(const PlainSettings& now) {
        // The fields are filled whatever the type, and the type decides which of them count.
        SettingsEntry e;
        e.type = static_cast<int>(1 + pick(15));
        if (pick(3) != 0) e.hash = hashValue();
        // Up to 100 characters for a string variable, enough to pass the 80-byte cut. Other texts
        // stay short.
        e.text = e.type == 10 ? text(100) : text(6);
        const std::size_t listed = e.type == 6 ? now.banned.size() : now.members.size();
        // Reaches two past the last valid index: with three members it draws 0 to 4, where 3 and 4
        // must be ignored. The 2 also keeps pick from dividing by zero on an empty list.
        e.index = static_cast<std::uint16_t>(pick(static_cast<std::uint32_t>(listed) + 2));
        e.rank = rankValue();
        // 2 is drawn as well, and it must read as false just like 0.
        e.flag = static_cast<std::uint8_t>(pick(3));
        for (std::int8_t& option : e.options) option = static_cast<std::int8_t>(m_random());
        static constexpr std::int32_t Keys[] = {0, 1, 2, 0x40000001, -5};
        e.key = Keys[pick(5)];
        // Type 9 gets a full 64-bit value. The others get a signed 32-bit one, so negative values
        // occur too.
        e.value = e.type == 9 ? static_cast<std::int64_t>(
                                    static_cast<std::uint64_t>(m_random()) << 32 | m_random())
                              : static_cast<std::int32_t>(m_random());
        // 0 to 35, so some ranges go past bit 31 and some start after their end.
        e.startBit = static_cast<std::uint8_t>(pick(36));
        e.endBit = static_cast<std::uint8_t>(pick(36));
        e.joinValue = static_cast<std::uint16_t>(pick(65536));
        return e;
    }

    // Gives 0 to count - 1, so count must not be 0.
    std::uint32_t pick(std::uint32_t count) { return m_random() % count; }

private:
    std::int64_t hashValue() {
        // Never a first byte of 0xFF: that reads as no hash.
        return static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(m_random()) << 32 | m_random()) >> 1);
    }
    std::int8_t rankValue() {
        // 125 stands twice so that successors come up more often. 126 and 127 are ranks a type 2
        // entry must not set, but a record may carry them.
        static constexpr std::int8_t Ranks[] = {-1, 0, 5, 120, 124, 125, 125, 126, 127};
        return Ranks[pick(9)];
    }
    // Up to length characters of a few letters and e with an accent, so
    // that names meet and texts cross the string cut.
    std::string text(std::uint32_t length) {
        static constexpr const char* Pieces[] = {"a", "b", "A", "\xC3\xA9"};
        std::string out;
        // Can be 0, which gives an empty text. The accented letter takes two bytes, so the byte
        // length can be up to twice the count.
        const std::uint32_t count = pick(length + 1);
        for (std::uint32_t i = 0; i < count; ++i) out += Pieces[pick(4)];
        return out;
    }

    // All draws share this one generator, so adding, removing or moving a draw changes everything
    // that follows for a seed.
    std::mt19937 m_random;
};

TEST(ClanSettingsDelta, RandomStreamsAgreeWithThePlainRules) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        ClanStream stream(seed);
        const SettingsRecord record = stream.record();
        const std::shared_ptr<ClanSettings> settings = Decode(record);
        ASSERT_NE(settings, nullptr);
        // Filled from the record and not from the decoded settings, so the first comparison also
        // checks the decoder.
        PlainSettings plain;
        plain.hashes = record.userHashes;
        plain.names = record.names;
        plain.updateNumber = record.updateNumber;
        plain.name = record.name;
        plain.baseFlag = record.baseFlag == 1;
        for (const SettingsRecord::Member& m : record.members)
            plain.members.push_back({record.userHashes ? m.userHash : 0, record.names ? m.name : "",
                                     m.rank, static_cast<std::uint32_t>(m.bits), m.joinValue,
                                     m.flag == 1});
        for (const SettingsRecord::Banned& b : record.banned)
            plain.banned.emplace_back(record.userHashes ? b.userHash : 0,
                                      record.names ? b.name : "");
        // Needs the members in place, and applies the owner rule that decoding has already applied
        // on the other side.
        plain.rank();
        ExpectSame(*settings, plain);

        // HasFatalFailure covers the whole test, so after a fatal failure the later seeds compare
        // only their starting records.
        for (int step = 0; step < 200 && !HasFatalFailure(); ++step) {
            SCOPED_TRACE(step);
            std::vector<SettingsEntry> entries;
            // 0 to 5 entries. An empty delta must still move the number on.
            const std::uint32_t count = stream.pick(6);
            // Each entry is drawn against the lists as the ones before it
            // leave them.
            PlainSettings next = plain;
            for (std::uint32_t i = 0; i < count; ++i) {
                entries.push_back(stream.entry(next));
                next.apply(entries.back());
            }
            // Once for each delta, not for each entry.
            ++next.updateNumber;
            // The number sent is drawn at random, since the settings must not depend on it.
            Apply(*settings, entries, static_cast<std::int32_t>(stream.pick(9)));
            plain = std::move(next);
            ExpectSame(*settings, plain);
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
