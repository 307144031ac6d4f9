// Ops 3800-3899 over the client's clan models: selection, the reads with
// their range checks, the member bit rule and the member packets 27, 88
// and 89 read back by the fake game server's decoder.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScriptClanOpsTestSupport.h"
#include "tarnwick/morvith3/social/ClanChannel.h"
#include "tarnwick/morvith3/social/ClanSettings.h"

namespace mrth::test {
namespace {

using tarnwick::ClanChannel;
using tarnwick::ClanSettings;
using tarnwick::PlayerName;

// As a signed int the top bit makes this negative. Bits 28 to 31 hold 8 and bits 4 to 7 hold 5,
// which gives the bit-range cases one field with the sign in it and one without.
constexpr std::int32_t MemberBitsHigh = static_cast<std::int32_t>(0x80000050u);

// "Stone Guard": Zed (rank 5), amy (decoded as 127, so the owner) and Bob
// (125, the successor); one banned name.
std::shared_ptr<ClanSettings> StoneGuard() {
    auto settings = std::make_shared<ClanSettings>();
    settings->name = "Stone Guard";
    settings->baseFlag = true;
    settings->baseOption1 = 1;
    settings->baseOption2 = -2;
    settings->baseOption3 = 3;
    settings->baseOption4 = 4;
    // After name and rank come the bits that 3814 slices, the number 3820 returns and the flag
    // 3822 returns. The order is deliberately neither by name nor by rank, so a sorted index
    // cannot pass for a plain one.
    settings->members = {{"Zed", 5, 0xA5, 65535, true},
                         {"amy", 127, MemberBitsHigh, 12, false},
                         {"Bob", 125, 0, 0, false}};
    settings->bannedNames = {"Spam"};
    // Runs once the members are in place; the settings cases then expect amy's rank to read 126,
    // index 1 from 3815 and index 2 from 3816.
    settings->updateOwner();
    return settings;
}

std::shared_ptr<ClanChannel> MakeChannel(std::string name,
                                         std::vector<ClanChannel::Member> members) {
    auto channel = std::make_shared<ClanChannel>();
    channel->name = std::move(name);
    // Both channels share these limits; 3853 and 3854 are expected to give them back as -1 and 3.
    channel->rankLimit1 = -1;
    channel->rankLimit2 = 3;
    channel->members = std::move(members);
    return channel;
}

// Without fill() both listened selections answer 0, so a test can run one script with and without
// clan data. Settings slot 1 and channel slots 0, 1 and 3 stay empty even after fill(), and cases
// below count on that.
class ClanRig : public ClanOpsRig {
public:
    // Listened: Stone Guard and its channel of Cy, Ann and bob; slot 0
    // settings "Slot Clan"; slot 2 a channel of Dee and Eve.
    void fill() {
        models().listenedClanSettings = StoneGuard();
        auto slotted = std::make_shared<ClanSettings>();
        slotted->name = "Slot Clan";
        models().clanSettingsSlots[0] = slotted;
        models().listenedClanChannel = MakeChannel(
            "Stone Chat",
            {{PlayerName("Cy"), -1, 0}, {PlayerName("Ann"), -1, 7}, {PlayerName("bob"), 2, 301}});
        // Dee has rank -1 and Eve rank 0, the difference that lets 3821 act on Eve where 3819
        // sends nothing.
        models().clanChannelSlots[2] =
            MakeChannel("Slot Chat", {{PlayerName("Dee"), -1, 5}, {PlayerName("Eve"), 0, 6}});
    }
};

// The ints are the whole stack from the bottom up, so they begin with the answer of any selection
// made in the prefix. The code comes last so that a case expecting success can leave it out.
struct ClanCase {
    std::string text;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
    std::int32_t code = 0;
};

// Each case gets a rig of its own, because a selection outlives a run and would otherwise reach
// the next case. Cases here must also send no packet.
void RunClanCases(const std::string& prefix, const std::vector<ClanCase>& cases) {
    for (const ClanCase& c : cases) {
        SCOPED_TRACE(c.text);
        ClanRig rig;
        rig.fill();
        rig.runText(prefix + c.text);
        EXPECT_EQ(rig.vm.status.Code(), c.code) << rig.vm.status.Message();
        EXPECT_EQ(rig.ints(), c.ints);
        EXPECT_EQ(rig.strings(), c.strings);
        EXPECT_TRUE(rig.packets().empty());
    }
}

TEST(ScriptClanOps, EveryReadWithoutASelectionAbortsWithCode1) {
    // Three zeros cover the op with the most int operands, 3814. No string is pushed for 3817, so
    // the missing selection has to be reported ahead of the empty string stack; 3860 below is the
    // same.
    const int settingsReads[] = {3802, 3803, 3804, 3805, 3806, 3807, 3809, 3810, 3811,
                                 3812, 3813, 3814, 3815, 3816, 3817, 3818, 3820, 3822};
    const int channelReads[] = {3852, 3853, 3854, 3855, 3856, 3857, 3858, 3859, 3860, 3861};
    // Unfilled, there are no clan objects at all; filled, they exist but the slot asked for is
    // empty. Both must end in the same abort.
    for (const bool filled : {false, true}) {
        for (const int op : settingsReads) {
            SCOPED_TRACE(op);
            ClanRig rig;
            if (filled) rig.fill();
            // Selecting an empty slot selects nothing.
            rig.runText(IntsThenOp({1}, 3801) + "\n" + IntsThenOp({0, 0, 0}, op));
            EXPECT_EQ(rig.vm.status.Code(), 1);
            EXPECT_EQ(rig.vm.status.Message(), "No clan settings selected");
        }
        for (const int op : channelReads) {
            SCOPED_TRACE(op);
            ClanRig rig;
            if (filled) rig.fill();
            rig.runText(IntsThenOp({0}, 3851) + "\n" + IntsThenOp({0}, op));
            EXPECT_EQ(rig.vm.status.Code(), 1);
            EXPECT_EQ(rig.vm.status.Message(), "No clan channel selected");
            EXPECT_TRUE(rig.packets().empty());
        }
    }
}

TEST(ScriptClanOps, SelectingFindsOnlyClanObjectsThatExist) {
    // In the longest case 3800 answers 1, then slots 1, 4 and -1 each answer 0, and 3802 still
    // reads Stone Guard. The last two rows end with code 2, the code an op without a handler
    // gives.
    RunClanCases(
        "", {
                {ClanOp(3800), {1}, {}},
                {ClanOp(3850), {1}, {}},
                {IntsThenOp({0}, 3801) + "\n" + ClanOp(3802), {1}, {"Slot Clan"}},
                {IntsThenOp({2}, 3851) + "\n" + ClanOp(3852), {1}, {"Slot Chat"}},
                // A failed selection keeps the earlier one.
                {ClanOp(3800) + "\n" + IntsThenOp({1}, 3801) + "\n" + IntsThenOp({4}, 3801) + "\n" +
                     IntsThenOp({-1}, 3801) + "\n" + ClanOp(3802),
                 {1, 0, 0, 0},
                 {"Stone Guard"}},
                {IntsThenOp({3}, 3851) + "\n" + IntsThenOp({-1}, 3851), {0, 0}, {}},
                {ClanOp(3808), {}, {}, 2},
                {ClanOp(3862), {}, {}, 2},
            });

    // Selecting a listened object that is absent is an answer of 0, not an abort; only a later
    // read would stop the run.
    ClanRig empty;
    empty.runText(ClanOp(3800) + "\n" + ClanOp(3850));
    EXPECT_EQ(empty.ints(), (std::vector<std::int32_t>{0, 0}));

    // The selection outlives the run.
    ClanRig rig;
    rig.fill();
    rig.runText(ClanOp(3800) + "\n" + ClanOp(3850));
    // This second run makes no selection of its own, so both names can only come from the one kept
    // since the first run.
    rig.runText(ClanOp(3802) + "\n" + ClanOp(3852));
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"Stone Guard", "Stone Chat"}));
}

TEST(ScriptClanOps, SettingsReadsRangeCheckEveryIndex) {
    // An index out of range gives an empty name, rank -1, sorted index -1, or 0 from 3820 and
    // 3822, and the run goes on. The sorted order 1, 2, 0 shows the lower-casing: by raw bytes it
    // would be Bob, Zed, amy, or 2, 0, 1.
    RunClanCases(
        ClanOp(3800) + "\n",
        {
            {ClanOp(3802), {1}, {"Stone Guard"}},
            {ClanOp(3803) + "\n" + ClanOp(3804) + "\n" + ClanOp(3805) + "\n" + ClanOp(3806) + "\n" +
                 ClanOp(3807),
             {1, 1, 1, -2, 3, 4},
             {}},
            {ClanOp(3809) + "\n" + ClanOp(3812), {1, 3, 1}, {}},
            {IntsThenOp({1}, 3810), {1}, {"amy"}},
            {IntsThenOp({3}, 3810) + "\n" + IntsThenOp({-1}, 3810), {1}, {"", ""}},
            // Decoded as 127, the top rank reads 126 and is the owner.
            {IntsThenOp({1}, 3811) + "\n" + ClanOp(3815) + "\n" + ClanOp(3816), {1, 126, 1, 2}, {}},
            {IntsThenOp({3}, 3811) + "\n" + IntsThenOp({-1}, 3811), {1, -1, -1}, {}},
            {IntsThenOp({0}, 3813), {1}, {"Spam"}},
            {IntsThenOp({1}, 3813) + "\n" + IntsThenOp({-1}, 3813), {1}, {"", ""}},
            // Names compare byte for byte; the empty name is nobody.
            {PushText("Bob") + ClanOp(3817) + "\n" + PushText("bob") + ClanOp(3817) + "\n" +
                 PushText("") + ClanOp(3817),
             {1, 2, -1, -1},
             {}},
            // amy, Bob, Zed by lower-cased name.
            {IntsThenOp({0}, 3818) + "\n" + IntsThenOp({1}, 3818) + "\n" + IntsThenOp({2}, 3818),
             {1, 1, 2, 0},
             {}},
            {IntsThenOp({3}, 3818) + "\n" + IntsThenOp({-1}, 3818), {1, -1, -1}, {}},
            {IntsThenOp({0}, 3820) + "\n" + IntsThenOp({3}, 3820), {1, 65535, 0}, {}},
            {IntsThenOp({0}, 3822) + "\n" + IntsThenOp({1}, 3822) + "\n" + IntsThenOp({-1}, 3822),
             {1, 1, 0, 0},
             {}},
        });
}

TEST(ScriptClanOps, MemberBitsTakeADefinedRangeOnly) {
    struct BitsCase {
        std::int32_t member, firstBit, lastBit, value;
    };
    // 0xA5 cut to bits 4 to 7 gives 0xA. For 28 to 40 the end is held to 31, and 0x80000050
    // shifted down by 28 with its sign gives -8, where an unsigned shift would give 8. A negative
    // first bit, a first bit above the last or past 31, and a member out of range all give 0.
    const BitsCase cases[] = {
        {0, 0, 31, 0xA5}, {1, 0, 31, MemberBitsHigh},
        {0, 4, 7, 0xA},   {1, 4, 7, 5},
        {0, 0, 32, 0xA5},  // a last bit past 31 takes every bit
        {1, 28, 40, -8},   // shifted down with the sign
        {0, 0, 0, 1},     {0, -1, 3, 0},
        {0, 5, 4, 0},     {0, 32, 40, 0},
        {3, 0, 31, 0},    {-1, 0, 31, 0},
    };
    for (const BitsCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.member) + " " + std::to_string(c.firstBit) + ".." +
                     std::to_string(c.lastBit));
        ClanRig rig;
        rig.fill();
        // The operands go on as member, first bit, last bit. The selection's 1 stays beneath the
        // result, hence the leading 1 in the expected stack.
        rig.runText(ClanOp(3800) + "\n" + IntsThenOp({c.member, c.firstBit, c.lastBit}, 3814));
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{1, c.value}));
    }
}

TEST(ScriptClanOps, ChannelReadsRangeCheckEveryIndex) {
    // Out of range, 3856 gives an empty name, 3857 gives -1 and 3858 gives 0. Case is ignored in
    // sorting as well: Ann, bob, Cy puts index 0 last, whereas byte order would put bob there.
    RunClanCases(ClanOp(3850) + "\n",
                 {
                     {ClanOp(3852), {1}, {"Stone Chat"}},
                     {ClanOp(3853) + "\n" + ClanOp(3854) + "\n" + ClanOp(3855), {1, -1, 3, 3}, {}},
                     {IntsThenOp({1}, 3856), {1}, {"Ann"}},
                     {IntsThenOp({3}, 3856) + "\n" + IntsThenOp({-1}, 3856), {1}, {"", ""}},
                     {IntsThenOp({2}, 3857) + "\n" + IntsThenOp({2}, 3858), {1, 2, 301}, {}},
                     {IntsThenOp({3}, 3857) + "\n" + IntsThenOp({-1}, 3858), {1, -1, 0}, {}},
                     // Letters compare without case.
                     {PushText("ANN") + ClanOp(3860) + "\n" + PushText("Nobody") + ClanOp(3860),
                      {1, 1, -1},
                      {}},
                     // Ann, bob, Cy by name.
                     {IntsThenOp({0}, 3861) + "\n" + IntsThenOp({2}, 3861) + "\n" +
                          IntsThenOp({3}, 3861) + "\n" + IntsThenOp({-1}, 3861),
                      {1, 1, 0, -1, -1},
                      {}},
                 });
}

TEST(ScriptClanOps, MemberPacketsGoOnlyForMembersInRange) {
    // The slot is the value expected in the packet, 255 for the listened channel. The flag is
    // compared only for type 89, so its value in other rows has no effect.
    struct PacketCase {
        std::string text;
        int type;  // -1: nothing sent
        std::int64_t slot, index, flag;
        std::string name;
    };
    // In the third row the later 3850 replaces the selection of slot 2, so index 1 means Ann and
    // the slot is 255. Operands are index then slot for 3819, and index, flag, slot for 3821. A
    // flag of 7 is sent as 0, since only 1 counts as set.
    const std::vector<PacketCase> cases = {
        // 3859: the selected channel's slot, the listened one when negative.
        {ClanOp(3850) + "\n" + IntsThenOp({0}, 3859), 27, 255, 0, -1, "Cy"},
        {IntsThenOp({2}, 3851) + "\n" + IntsThenOp({0}, 3859), 27, 2, 0, -1, "Dee"},
        {IntsThenOp({2}, 3851) + "\n" + ClanOp(3850) + "\n" + IntsThenOp({1}, 3859), 27, 255, 1, -1,
         "Ann"},
        {ClanOp(3850) + "\n" + IntsThenOp({2}, 3859), -1, 0, 0, 0, ""},  // ranked
        {ClanOp(3850) + "\n" + IntsThenOp({3}, 3859), -1, 0, 0, 0, ""},
        {ClanOp(3850) + "\n" + IntsThenOp({-1}, 3859), -1, 0, 0, 0, ""},
        // 3819: a member of the channel slot, only of rank -1; no selection needed.
        {IntsThenOp({0, 2}, 3819), 88, 2, 0, -1, "Dee"},
        {IntsThenOp({1, 2}, 3819), -1, 0, 0, 0, ""},
        {IntsThenOp({2, 2}, 3819), -1, 0, 0, 0, ""},
        {IntsThenOp({-1, 2}, 3819), -1, 0, 0, 0, ""},
        {IntsThenOp({0, 1}, 3819), -1, 0, 0, 0, ""},
        {IntsThenOp({0, -1}, 3819), -1, 0, 0, 0, ""},
        // 3821: any rank, the flag as 1 or 0.
        {IntsThenOp({1, 1, 2}, 3821), 89, 2, 1, 1, "Eve"},
        {IntsThenOp({0, 7, 2}, 3821), 89, 2, 0, 0, "Dee"},
        {IntsThenOp({2, 1, 2}, 3821), -1, 0, 0, 0, ""},
        {IntsThenOp({0, 1, 5}, 3821), -1, 0, 0, 0, ""},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.text);
        ClanRig rig;
        rig.fill();
        rig.runText(c.text);
        // Refusing to send is not an error: the rows that expect no packet must still finish with
        // code 0.
        EXPECT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
        // Only the selections' answers are left: the packet ops pop all.
        std::int32_t selections = 0;
        // Each selection op leaves one int, so its occurrences in the script text give the
        // expected stack size. The third row has one of each, giving 2; the 3819 and 3821 rows
        // have none and must leave the stack empty.
        for (const char* select : {"op 3850 0", "op 3851 0"})
            for (std::size_t at = c.text.find(select); at != std::string::npos;
                 at = c.text.find(select, at + 1))
                ++selections;
        EXPECT_EQ(rig.vm.intStackSize, selections);
        if (c.type < 0) {
            EXPECT_TRUE(rig.packets().empty());
            continue;
        }
        // An assert rather than an expect, because the next line indexes the list. A failure here
        // ends the whole test, and the remaining cases do not run.
        ASSERT_EQ(rig.packets().size(), 1u);
        const DecodedClientPacket& packet = rig.packets()[0];
        EXPECT_EQ(packet.type, c.type);
        EXPECT_TRUE(packet.error.empty()) << packet.error;
        EXPECT_EQ(packet.number("slot"), c.slot);
        EXPECT_EQ(packet.number("index"), c.index);
        if (c.type == 89) {
            EXPECT_EQ(packet.number("flag"), c.flag);
        }
        EXPECT_EQ(packet.text("name"), c.name);
    }
}

TEST(ScriptClanOps, FriendChannelJoinedFlag) {
    ClanRig rig;
    rig.runText(ClanOp(3890));
    rig.host.friends.joined = true;
    // Copied before the second run, which replaces the stack. The flag is set between the runs, so
    // 3890 has to read it from the host each time, and it needs no clan selection.
    const std::vector<std::int32_t> before = rig.ints();
    rig.runText(ClanOp(3890));
    EXPECT_EQ(before, std::vector<std::int32_t>{0});
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{1});
}

}  // namespace
}  // namespace mrth::test
