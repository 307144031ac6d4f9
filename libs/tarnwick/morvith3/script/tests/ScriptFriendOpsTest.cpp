// Ops 3600-3699 over recording friend services whose packets go through the
// real sender and are read back by the fake game server's decoder; ops
// 3700-3702 over the platform stand-in and its stats file; the routing of
// the highlight ops.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ScriptGameOpsTestSupport.h"
#include "platform/AppContext.h"
#include "platform/SteamBridge.h"
#include "platform/os/OsSteamStandIn.h"
#include "tarnwick/morvith3/script/ScriptFriendServices.h"
#include "tarnwick/morvith3/social/PlayerName.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"

namespace mrth::test {
namespace {

using tarnwick::PlayerName;
using tarnwick::ScriptUserList;
using tarnwick::ScriptUserOrder;

struct FriendOpsUser {
    std::string name;
    std::string previous;
    // 0 is offline. The world ops give the same 0 for an index outside the list.
    std::int32_t world = 0;
    std::int32_t rank = 0;
};

// The label is part of the recorded sorting entries, so expected strings depend on it. A list that
// is neither friends nor ignores is labelled channel.
const char* FriendListLabel(ScriptUserList list) {
    return list == ScriptUserList::Friends   ? "friends"
           : list == ScriptUserList::Ignores ? "ignores"
                                             : "channel";
}

// Reads come straight from the fields below without looking at the load state or the channel, so
// the neutral answers and index checks a test sees come from the ops. Requests are recorded and
// change no list.
class RecordingFriendServices final : public tarnwick::ScriptFriendServices {
public:
    // The name tests rely on these two ids: tags with 2 or 5 are stripped, one with 7 is not.
    bool isIconId(std::int32_t id) const override { return id == 2 || id == 5; }
    std::int32_t friendListState() const override { return state; }
    bool channelJoined() const override { return joined; }
    std::int32_t count(ScriptUserList list) const override {
        return static_cast<std::int32_t>(users(list).size());
    }
    // at(): an index the ops failed to check throws and fails the test.
    std::string entryName(ScriptUserList list, std::int32_t i) const override {
        return user(list, i).name;
    }
    std::string entryPreviousName(ScriptUserList list, std::int32_t i) const override {
        return user(list, i).previous;
    }
    std::int32_t entryWorld(ScriptUserList list, std::int32_t i) const override {
        return user(list, i).world;
    }
    std::int32_t entryRank(ScriptUserList list, std::int32_t i) const override {
        return user(list, i).rank;
    }
    // The local player counts as a friend although the list does not hold that name, so op 3609
    // gives 1 for "me". memberIsFriend asks the list alone, and op 3626 gives 0 for the same
    // player in the channel.
    bool isFriend(const PlayerName& name) const override {
        return name.equals(PlayerName(localName)) || listed(ScriptUserList::Friends, name);
    }
    bool isIgnored(const PlayerName& name) const override {
        return listed(ScriptUserList::Ignores, name);
    }
    // The text is noted as received, so a test can see that the op hands the name on unchanged.
    void addFriend(const std::string& text) override { calls.push_back("add friend " + text); }
    void removeFriend(const std::string& text) override {
        calls.push_back("remove friend " + text);
    }
    void addIgnore(const std::string& text) override { calls.push_back("add ignore " + text); }
    void removeIgnore(const std::string& text) override {
        calls.push_back("remove ignore " + text);
    }
    // The sender takes the rank before the name, the reverse of this method. Its result is
    // dropped, so a refused packet shows up as one missing from the sink.
    void sendFriendRank(const std::string& name, std::int32_t rank) override {
        static_cast<void>(sender.friendRankChange(rank, name));
    }
    // The name, owner, kick rank and own rank are fixed even while joined is false. The ops are
    // expected to give empty text or 0 then, so they must check for a channel before using these
    // values.
    std::string channelName() const override { return "Riverside"; }
    std::string channelOwner() const override { return "Owner"; }
    std::int32_t channelKickRank() const override { return 4; }
    std::int32_t channelOwnRank() const override { return 2; }
    bool memberIsLocalPlayer(std::int32_t i) const override {
        return PlayerName(user(ScriptUserList::Channel, i).name).equals(PlayerName(localName));
    }
    bool memberIsFriend(std::int32_t i) override {
        return listed(ScriptUserList::Friends, PlayerName(user(ScriptUserList::Channel, i).name));
    }
    bool memberIsIgnored(std::int32_t i) override {
        return isIgnored(PlayerName(user(ScriptUserList::Channel, i).name));
    }
    void sendChannelKick(const std::string& name) override {
        static_cast<void>(sender.friendChannelName(name));
    }
    void sendChannelJoin(const std::string& name) override {
        static_cast<void>(sender.friendChannelJoin(name));
    }
    void clearOrder(ScriptUserList list) override {
        calls.push_back(std::string("clear ") + FriendListLabel(list));
    }
    // The order is written as its enum number. The sorting test builds its expected text from the
    // same number, so renumbering the enum changes both sides together.
    void addOrder(ScriptUserList list, ScriptUserOrder order, bool ascending) override {
        calls.push_back(std::string("order ") + FriendListLabel(list) + " " +
                        std::to_string(static_cast<int>(order)) + (ascending ? " up" : " down"));
    }
    void sort(ScriptUserList list) override {
        calls.push_back(std::string("sort ") + FriendListLabel(list));
    }

    // The enum's value is the index. This ties lists[0] to the friends, lists[1] to the ignores
    // and lists[2] to the channel, the layout fillLists writes.
    const std::vector<FriendOpsUser>& users(ScriptUserList list) const {
        return lists[static_cast<std::size_t>(list)];
    }
    // The cast turns a negative index into a huge size_t, so at() throws for -1 just as it does
    // for an index past the end.
    const FriendOpsUser& user(ScriptUserList list, std::int32_t i) const {
        return users(list).at(static_cast<std::size_t>(i));
    }
    // Compares as PlayerName, which ignores letter case: "ann" finds Ann. Previous names are not
    // looked at, hence the 0 for "Annie" in the name tests.
    bool listed(ScriptUserList list, const PlayerName& name) const {
        for (const FriendOpsUser& u : users(list))
            if (PlayerName(u.name).equals(name)) return true;
        return false;
    }

    // Op 3600 reports this starting state as -2, where a loading list gives -1.
    std::int32_t state = FriendListNotLoaded;
    bool joined = false;
    std::string localName = "Me";
    std::array<std::vector<FriendOpsUser>, 3> lists;
    // One line per request or sorting call, in call order. Reads add nothing, which
    // RunFriendOpsCases relies on.
    std::vector<std::string> calls;
    // Must stay declared before the sender, which is built on it and writes into it.
    DecodingPacketSink sink;
    tarnwick::ClientPacketSender sender{sink};
};

// Adds to the recording host what these ops reach through it: the friend services, the app context
// and the highlight function.
class FriendOpsHost final : public RecordingScriptHost {
public:
    tarnwick::ScriptFriendServices& friendServices() override { return friends; }
    AppContext* appContext() override { return context; }
    bool highlightOp(tarnwick::ScriptVM& vm, std::int32_t opcode,
                     tarnwick::ScriptOpResult& result) override {
        // Returning false says that the op was not taken. The run then ends with code 2, and
        // nothing is recorded.
        if (!highlights) return false;
        highlightCalls.push_back(opcode);
        highlightVm = &vm;
        // With a true return the outcome travels in this out parameter, so it has to be set before
        // returning.
        result = tarnwick::ScriptOpResult::Continue;
        return true;
    }

    RecordingFriendServices friends;
    // Null unless PlatformStatsRig sets it; the stats ops give 0 while it is null.
    AppContext* context = nullptr;
    bool highlights = false;
    std::vector<std::int32_t> highlightCalls;
    tarnwick::ScriptVM* highlightVm = nullptr;
};

class FriendOpsRig : public HostedOpsRig<FriendOpsHost> {
public:
    RecordingFriendServices& friends() { return host.friends; }
    const std::vector<DecodedClientPacket>& packets() { return host.friends.sink.packets; }

    // Friends Ann (on world 42, rank 3, formerly Annie) and Bob (offline),
    // ignored Cy, and a channel of Me and Bob.
    void fillLists() {
        RecordingFriendServices& f = friends();
        f.state = tarnwick::ScriptFriendServices::FriendListLoaded;
        f.joined = true;
        f.lists[0] = {{"Ann", "Annie", 42, 3}, {"Bob", "", 0, 1}};
        f.lists[1] = {{"Cy", "Sy", 0, 0}};
        // Bob's world and rank are 7 and -1 here but 0 and 1 among the friends, so an op that
        // reads the wrong list gives a wrong number. Me is in no other list, which gives the
        // member tests both a yes and a no.
        f.lists[2] = {{"Me", "", 42, 2}, {"Bob", "", 7, -1}};
    }
};

struct FriendOpsCase {
    std::string text;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
};

// Meant for ops without side effects: besides the stacks it checks that no request, sorting call
// or packet came out. Each row gets its own rig, with the lists filled if the flag is set.
void RunFriendOpsCases(const std::vector<FriendOpsCase>& cases, bool filled) {
    for (const FriendOpsCase& c : cases) {
        SCOPED_TRACE(c.text);
        FriendOpsRig rig;
        if (filled) rig.fillLists();
        rig.runText(c.text);
        EXPECT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
        EXPECT_EQ(rig.ints(), c.ints);
        EXPECT_EQ(rig.strings(), c.strings);
        EXPECT_TRUE(rig.friends().calls.empty());
        EXPECT_TRUE(rig.packets().empty());
    }
}

// Adds the operand 0 but no newline, so callers that chain ops put the line breaks in themselves.
std::string Op(int op) {
    return "op " + std::to_string(op) + " 0";
}

// Index 0 lies outside an empty list, so it gives empty names or 0. The two count ops differ
// before loading: 3600 gives -2 for the friends, 3621 gives -1 for the ignores.
TEST(ScriptFriendOps, ReadsGiveNeutralValuesBeforeTheListsAndWithoutAChannel) {
    RunFriendOpsCases(
        {
            {Op(3600), {-2}, {}},
            {Op(3621), {-1}, {}},
            {IntsThenOp({0}, 3601), {}, {"", ""}},
            {IntsThenOp({0}, 3602), {0}, {}},
            {IntsThenOp({0}, 3603), {0}, {}},
            {IntsThenOp({0}, 3622), {}, {"", ""}},
            {Op(3611), {}, {""}},
            {Op(3612), {0}, {}},
            {IntsThenOp({0}, 3613), {}, {""}},
            {IntsThenOp({0}, 3614), {0}, {}},
            {IntsThenOp({0}, 3615), {0}, {}},
            {Op(3616), {0}, {}},
            {Op(3618), {0}, {}},
            {IntsThenOp({0}, 3624), {0}, {}},
            {Op(3625), {}, {""}},
            {IntsThenOp({0}, 3626), {0}, {}},
            {IntsThenOp({0}, 3627), {0}, {}},
            // The channel's sorting ops still pop their flag.
            {IntsThenOp({1}, 3645), {}, {}},
            {Op(3644) + "\n" + Op(3655), {}, {}},
        },
        false);

    // While loading, 3600 moves from -2 to -1 and 3621 stays at -1.
    FriendOpsRig loading;
    loading.friends().state = tarnwick::ScriptFriendServices::FriendListLoading;
    loading.runText(Op(3600) + "\n" + Op(3621));
    EXPECT_EQ(loading.ints(), (std::vector<std::int32_t>{-1, -1}));
}

// An index outside the list must be answered without asking the service, whose at() would throw.
// With two friends, 2 and -1 are both outside. Op 3601 still pushes two strings then, so a script
// can pop the same number whatever the index was.
TEST(ScriptFriendOps, ReadsTheListsAndRangeChecksEveryIndex) {
    RunFriendOpsCases(
        {
            {Op(3600), {2}, {}},
            {Op(3621), {1}, {}},
            {IntsThenOp({0}, 3601), {}, {"Ann", "Annie"}},
            {IntsThenOp({0}, 3602) + "\n" + IntsThenOp({0}, 3603), {42, 3}, {}},
            {IntsThenOp({1}, 3602), {0}, {}},
            {IntsThenOp({0}, 3622), {}, {"Cy", "Sy"}},
            {Op(3611) + "\n" + Op(3625), {}, {"Riverside", "Owner"}},
            {Op(3612) + "\n" + Op(3616) + "\n" + Op(3618), {2, 4, 2}, {}},
            {IntsThenOp({1}, 3613), {}, {"Bob"}},
            {IntsThenOp({1}, 3614) + "\n" + IntsThenOp({1}, 3615), {7, -1}, {}},
            {IntsThenOp({0}, 3624) + "\n" + IntsThenOp({1}, 3624), {1, 0}, {}},
            {IntsThenOp({1}, 3626) + "\n" + IntsThenOp({0}, 3626), {1, 0}, {}},
            {IntsThenOp({1}, 3627), {0}, {}},
            // Outside 0 .. count - 1, negative ones included.
            {IntsThenOp({2}, 3601), {}, {"", ""}},
            {IntsThenOp({-1}, 3601), {}, {"", ""}},
            {IntsThenOp({-1}, 3602) + "\n" + IntsThenOp({2}, 3603), {0, 0}, {}},
            {IntsThenOp({1}, 3622) + "\n" + IntsThenOp({-1}, 3622), {}, {"", "", "", ""}},
            {IntsThenOp({-1}, 3613) + "\n" + IntsThenOp({2}, 3613), {}, {"", ""}},
            {IntsThenOp({-1}, 3614) + "\n" + IntsThenOp({2}, 3615), {0, 0}, {}},
            {IntsThenOp({-1}, 3624) + "\n" + IntsThenOp({-1}, 3626) + "\n" + IntsThenOp({2}, 3627),
             {0, 0, 0},
             {}},
        },
        true);
}

TEST(ScriptFriendOps, NameTestsStripOneKnownIconAndCompareAsNames) {
    struct NameCase {
        int op;
        std::string text;
        std::int32_t wanted;
    };
    // One leading tag is removed if it is closed and names a known icon. "<img=2><img=2>Ann" thus
    // becomes "<img=2>Ann", which is no friend, and the unclosed "<img=2" does not match either.
    // Separators inside a name count: "A n n" is not Ann.
    const std::vector<NameCase> cases = {
        {3609, "ann", 1},
        {3609, "<img=2>Ann", 1},
        {3609, "<img=5>A n n", 0},
        {3609, "<img=5>a_n-n", 0},
        {3609, "<img=5>ANN", 1},
        {3609, "Annie", 0},
        {3609, "<img=7>Ann", 0},  // not one of the client's icons
        {3609, "<img=2><img=2>Ann", 0},
        {3609, "<img=2>Ann>", 1},
        {3609, "<img=>Ann", 0},
        {3609, "<img=2", 0},
        {3609, "me", 1},  // the local player
        {3609, "<img=2>Me", 1},
        {3609, "", 0},
        {3623, "<img=5>cy", 1},
        {3623, "Ann", 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + c.text);
        FriendOpsRig rig;
        rig.fillLists();
        rig.runText(PushText(c.text) + Op(c.op));
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{c.wanted});
    }
}

// The lists are left unloaded here, so these ops pass requests on whatever the load state is.
TEST(ScriptFriendOps, RequestsReachTheSocialCode) {
    FriendOpsRig rig;
    rig.runText(PushText("Dee") + Op(3605) + "\n" + PushText("Ann") + Op(3606) + "\n" +
                PushText("Eve") + Op(3607) + "\n" + PushText("Cy") + Op(3608));
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.friends().calls,
              (std::vector<std::string>{"add friend Dee", "remove friend Ann", "add ignore Eve",
                                        "remove ignore Cy"}));
}

TEST(ScriptFriendOps, SortingOpsAddTheirComparatorToTheirList) {
    struct SortCase {
        int op;
        std::string wanted;
    };
    // Turns an order into the number that addOrder writes.
    auto kind = [](ScriptUserOrder order) { return std::to_string(static_cast<int>(order)); };
    // 3645 and 3646 are both expected to sort the channel by name, so the repeated row is no slip.
    const std::vector<SortCase> cases = {
        {3629, "friends " + kind(ScriptUserOrder::DefaultFriend)},
        {3630, "friends " + kind(ScriptUserOrder::Name)},
        {3631, "friends " + kind(ScriptUserOrder::World)},
        {3632, "friends " + kind(ScriptUserOrder::ChangeOrder)},
        {3633, "friends " + kind(ScriptUserOrder::Online)},
        {3634, "friends " + kind(ScriptUserOrder::OnlineName)},
        {3635, "friends " + kind(ScriptUserOrder::OnlineChangeOrder)},
        {3636, "friends " + kind(ScriptUserOrder::MyWorld)},
        {3637, "friends " + kind(ScriptUserOrder::MyWorldName)},
        {3638, "friends " + kind(ScriptUserOrder::MyWorldChangeOrder)},
        {3656, "friends " + kind(ScriptUserOrder::Rank)},
        {3641, "ignores " + kind(ScriptUserOrder::IgnoreOrder)},
        {3642, "ignores " + kind(ScriptUserOrder::Name)},
        {3645, "channel " + kind(ScriptUserOrder::Name)},
        {3646, "channel " + kind(ScriptUserOrder::Name)},
        {3647, "channel " + kind(ScriptUserOrder::World)},
        {3648, "channel " + kind(ScriptUserOrder::ChangeOrder)},
        {3649, "channel " + kind(ScriptUserOrder::Online)},
        {3650, "channel " + kind(ScriptUserOrder::OnlineName)},
        {3651, "channel " + kind(ScriptUserOrder::OnlineChangeOrder)},
        {3652, "channel " + kind(ScriptUserOrder::MyWorld)},
        {3653, "channel " + kind(ScriptUserOrder::MyWorldName)},
        {3654, "channel " + kind(ScriptUserOrder::MyWorldChangeOrder)},
        {3657, "channel " + kind(ScriptUserOrder::Rank)},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.op);
        FriendOpsRig rig;
        rig.fillLists();
        // Only the flag 1 sorts ascending.
        rig.runText(IntsThenOp({1}, c.op) + "\n" + IntsThenOp({0}, c.op) + "\n" +
                    IntsThenOp({2}, c.op));
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_TRUE(rig.ints().empty());
        // The op ran three times with the flags 1, 0 and 2, and each run added a comparator: up
        // for 1, down for the other two.
        EXPECT_EQ(rig.friends().calls, (std::vector<std::string>{"order " + c.wanted + " up",
                                                                 "order " + c.wanted + " down",
                                                                 "order " + c.wanted + " down"}));
    }

    // Clearing, adding and sorting are separate steps. Op 3629 only adds its comparator, and no
    // sort is recorded for the friends until 3639 asks for it.
    FriendOpsRig rig;
    rig.fillLists();
    rig.runText(Op(3628) + "\n" + IntsThenOp({1}, 3629) + "\n" + Op(3639) + "\n" + Op(3640) + "\n" +
                Op(3643) + "\n" + Op(3644) + "\n" + Op(3655));
    EXPECT_EQ(
        rig.friends().calls,
        (std::vector<std::string>{
            "clear friends", "order friends " + kind(ScriptUserOrder::DefaultFriend) + " up",
            "sort friends", "clear ignores", "sort ignores", "clear channel", "sort channel"}));
}

TEST(ScriptFriendOps, PacketsGoThroughTheSenders) {
    FriendOpsRig rig;
    // Without a channel: no kick; an empty join sends nothing; leaving does.
    rig.runText(PushText("Bob") + "push_int 3\n" + Op(3604) + "\n" + PushText("Bob") + Op(3617) +
                "\n" + PushText("") + Op(3619) + "\n" + Op(3620));
    // Four ops give two packets, the rank change and the leave. The assertion guards the indexing
    // below.
    ASSERT_EQ(rig.packets().size(), 2u);
    EXPECT_EQ(rig.packets()[0].type, 6);
    EXPECT_EQ(rig.packets()[0].number("rank"), 3);
    EXPECT_EQ(rig.packets()[0].text("name"), "Bob");
    EXPECT_EQ(rig.packets()[1].type, 47);
    // Leaving uses type 47 as joining does, but without a name field, which is what tells the two
    // apart.
    EXPECT_TRUE(rig.packets()[1].fields.empty());

    FriendOpsRig joined;
    joined.fillLists();
    joined.runText(PushText("Owner") + Op(3619) + "\n" + PushText("Bob") + Op(3617) + "\n" +
                   Op(3620));
    // With a channel joined, the kick is sent too, between the join and the leave.
    ASSERT_EQ(joined.packets().size(), 3u);
    EXPECT_EQ(joined.packets()[0].type, 47);
    EXPECT_EQ(joined.packets()[0].text("name"), "Owner");
    EXPECT_EQ(joined.packets()[1].type, 33);
    EXPECT_EQ(joined.packets()[1].text("name"), "Bob");
    EXPECT_EQ(joined.packets()[2].type, 47);
    // An empty error shows that the decoder accepted the packet's layout.
    for (const DecodedClientPacket& packet : joined.packets()) EXPECT_EQ(packet.error, "");

    // A name the one-byte length cannot frame is refused; the run goes on.
    FriendOpsRig tooLong;
    tooLong.fillLists();
    // 300 letters exceed 255, the most one byte can state. Op 3612 still gives the member count 2,
    // so the refused packet did not stop the script.
    tooLong.runText(PushText(std::string(300, 'a')) + Op(3619) + "\n" + Op(3612));
    EXPECT_TRUE(tooLong.packets().empty());
    EXPECT_EQ(tooLong.ints(), std::vector<std::int32_t>{2});
}

// Gaps count as well as the ends: 3610 lies between listed ops, and 3658 directly follows the last
// sorting op. Code 2 marks an unknown opcode, unlike the 1 of a failed check.
TEST(ScriptFriendOps, UnlistedOpcodesAreUnknown) {
    for (const int op : {3610, 3658, 3699, 3703, 3799}) {
        SCOPED_TRACE(op);
        FriendOpsRig rig;
        rig.fillLists();
        rig.runText(Op(op));
        EXPECT_EQ(rig.vm.status.Code(), 2);
    }
}

// The ops tried include both ends of the routed range, 7000 and 7044. Each is run first with a
// host that declines it and then with one that takes it.
TEST(ScriptFriendOps, HighlightOpsReachTheHostsOpFunction) {
    for (const int op : {7000, 7001, 7022, 7044}) {
        SCOPED_TRACE(op);
        FriendOpsRig without;
        without.runText(Op(op));
        EXPECT_EQ(without.vm.status.Code(), 2);

        FriendOpsRig rig;
        rig.host.highlights = true;
        rig.runText(Op(op));
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.host.highlightCalls, std::vector<std::int32_t>{op});
        // The host must be given the running VM itself and not a copy, or its changes to the
        // stacks would be lost.
        EXPECT_EQ(rig.host.highlightVm, &rig.vm);
    }
    // 7045 is the first opcode past the range. The host would accept it here, but it is not even
    // asked.
    for (const int op : {7045, 7099}) {
        FriendOpsRig rig;
        rig.host.highlights = true;
        rig.runText(Op(op));
        EXPECT_EQ(rig.vm.status.Code(), 2);
        EXPECT_TRUE(rig.host.highlightCalls.empty());
    }
}

// The stand-in, recording each stats call it is asked.
class RecordingStatsStandIn final : public os::SteamStandIn {
public:
    using SteamStandIn::SteamStandIn;
    bool GetAchievement(const char* name, bool* achieved) override {
        calls.push_back(std::string("get ") + name);
        return SteamStandIn::GetAchievement(name, achieved);
    }
    bool SetAchievement(const char* name) override {
        calls.push_back(std::string("set ") + name);
        return SteamStandIn::SetAchievement(name);
    }
    bool ClearAchievement(const char* name) override {
        calls.push_back(std::string("clear ") + name);
        return SteamStandIn::ClearAchievement(name);
    }
    bool GetStat(const char* name, std::int32_t* value) override {
        calls.push_back(std::string("get ") + name);
        return SteamStandIn::GetStat(name, value);
    }
    bool SetStat(const char* name, std::int32_t value) override {
        calls.push_back(std::string("set ") + name + " " + std::to_string(value));
        return SteamStandIn::SetStat(name, value);
    }
    bool StoreStats() override {
        calls.push_back("store");
        return SteamStandIn::StoreStats();
    }
    std::vector<std::string> calls;
};

class PlatformStatsRig {
public:
    explicit PlatformStatsRig(bool start) : steam(Settings(dir / "steam_stats.txt")) {
        WriteFileText(dir / "steam_stats.txt",
                      "standin-stats 1\nstat kills 4\nachievement first_win 1\n");
        // The same number as the appId in Settings.
        slot = std::make_unique<SteamBridge>(steam, 4711);
        // With false the bridge exists in its slot but is not started, a state the last test tells
        // apart from an emptied bridge and a null context.
        if (start) {
            EXPECT_TRUE(slot->startSteam());
        }
        steam.calls.clear();
        rig.host.context = &context;
    }
    // Static because the initialiser list calls it while the rig is still being built.
    static os::SteamStandInSettings Settings(const std::string& file) {
        os::SteamStandInSettings settings;
        settings.appId = 4711;
        settings.userId = 1;
        settings.token = "token";
        settings.statsFilePath = file;
        return settings;
    }
    // Reads the disk afresh, so it shows what was stored and not what was merely set.
    std::string file() const { return ReadFileText(dir / "steam_stats.txt"); }

    // The order of these members matters: steam's settings use dir, the bridge in slot works on
    // steam, context refers to slot, and the host in rig points at context. Members are destroyed
    // in reverse, so each outlives the one that uses it.
    TempDir dir;
    RecordingStatsStandIn steam;
    SteamBridgeSlot slot;
    AppContext context{slot};
    FriendOpsRig rig;
};

// The name goes on the string stack; the value and then the store flag go on the int stack, with
// the flag on top.
std::string StatOp(const std::string& name, std::int32_t value, std::int32_t store, int op) {
    return PushText(name) + IntsThenOp({value, store}, op);
}

// Ops 3700 and 3701 read the current value, write it if it differs, and store if they wrote and
// the flag is 1. The script gets 1 whether or not a write was needed.
TEST(ScriptPlatformStatsOps, ChangeOnlyWhatDiffersAndStoreWhenAsked) {
    struct StatsCase {
        std::string text;
        std::vector<std::string> calls;
        std::string stored;  // a line the stats file then holds
    };
    // Setting kills to 4 again ends after the get, even with the store flag. The flag 2 sets -9
    // without storing, so the file keeps 4.
    const std::vector<StatsCase> cases = {
        {StatOp("first_win", 1, 1, 3700), {"get first_win"}, "achievement first_win 1"},
        {StatOp("big_catch", 1, 1, 3700),
         {"get big_catch", "set big_catch", "store"},
         "achievement big_catch 1"},
        {StatOp("big_catch", 1, 0, 3700), {"get big_catch", "set big_catch"}, "stat kills 4"},
        {StatOp("first_win", 0, 1, 3700),
         {"get first_win", "clear first_win", "store"},
         "achievement first_win 0"},
        {StatOp("kills", 4, 1, 3701), {"get kills"}, "stat kills 4"},
        {StatOp("kills", 9, 1, 3701), {"get kills", "set kills 9", "store"}, "stat kills 9"},
        {StatOp("kills", -9, 2, 3701), {"get kills", "set kills -9"}, "stat kills 4"},
    };
    for (const StatsCase& c : cases) {
        SCOPED_TRACE(c.text);
        PlatformStatsRig stats(true);
        stats.rig.runText(c.text);
        EXPECT_EQ(stats.rig.vm.status.Code(), 0);
        EXPECT_EQ(stats.rig.ints(), std::vector<std::int32_t>{1});
        EXPECT_EQ(stats.steam.calls, c.calls);
        // The newline makes the match reach the end of the line, so "stat kills 4" would not match
        // a stored 42.
        EXPECT_NE(stats.file().find(c.stored + "\n"), std::string::npos) << stats.file();
    }

    PlatformStatsRig stats(true);
    stats.rig.runText(Op(3702));
    EXPECT_EQ(stats.rig.ints(), std::vector<std::int32_t>{1});
    // Op 3702 stores without any change before it.
    EXPECT_EQ(stats.steam.calls, std::vector<std::string>{"store"});
}

TEST(ScriptPlatformStatsOps, WithoutAStartedBridgeOnlyTheStoreIsAsked) {
    PlatformStatsRig stopped(false);
    stopped.rig.runText(StatOp("big_catch", 1, 1, 3700) + "\n" + StatOp("kills", 9, 1, 3701) +
                        "\n" + Op(3702));
    EXPECT_EQ(stopped.rig.vm.status.Code(), 0);
    EXPECT_EQ(stopped.rig.ints(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(stopped.steam.calls, std::vector<std::string>{"store"});

    PlatformStatsRig none(true);
    stopSteam(none.slot);
    none.rig.runText(StatOp("big_catch", 1, 1, 3700) + "\n" + StatOp("kills", 9, 1, 3701) + "\n" +
                     Op(3702));
    EXPECT_EQ(none.rig.ints(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_TRUE(none.steam.calls.empty());

    // Here the host's context is null, and the ops answer 0 instead of failing the run.
    FriendOpsRig noContext;
    noContext.runText(StatOp("kills", 9, 1, 3701) + "\n" + Op(3702));
    EXPECT_EQ(noContext.ints(), (std::vector<std::int32_t>{0, 0}));
}

}  // namespace
}  // namespace mrth::test
