// The friend and ignore lists filled from the game server's encoders, the
// log-in notices and their delay, and the user's requests with the checks
// and notices in front of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SocialListTestSupport.h"
#include "core/ErrorStatus.h"
#include "gameserver/SocialListRecords.h"
#include "tarnwick/morvith3/social/FriendSystem.h"

namespace mrth::tarnwick {
namespace {

using test::FriendRecord;
using test::IgnoreRecord;
using Notice = test::FakeSocialListHost::Notice;

// All fields of an online record are filled with values unlike the defaults, including a negative
// world value, so a field that is skipped or read unsigned shows up.
FriendRecord Online(const std::string& name, int world) {
    FriendRecord record;
    record.name = name;
    record.world = world;
    record.worldText = "World " + std::to_string(world);
    record.worldTag = 3;
    record.worldValue = -7;
    record.extraText = "extra";
    return record;
}

// World and world text stay at the record's defaults, which the tests treat as a friend who is
// logged out.
FriendRecord Offline(const std::string& name) {
    FriendRecord record;
    record.name = name;
    return record;
}

// The flag is what makes the former name count: without it the list does not look for an entry
// under that name.
FriendRecord Renamed(const std::string& name, const std::string& previous) {
    FriendRecord record = Offline(name);
    record.renamed = true;
    record.previousName = previous;
    return record;
}

// The flags decide whether the former name is used: 1 renames an existing entry, while 0 adds a
// new one even when a former name is given.
IgnoreRecord Ignored(const std::string& name, const std::string& previous = {}, int flags = 0) {
    IgnoreRecord record;
    record.name = name;
    record.previousName = previous;
    record.flags = flags;
    record.extraText = "note " + name;
    return record;
}

// Updates go in through friends() and ignores(), and their effects are read from the lists, from
// the host's notices and counters, and from the packets the sink recorded. The host, sink and
// sender are declared before the system because it is constructed with the host and the sender,
// and the sender with the sink.
class FriendSystemTest : public ::testing::Test {
protected:
    // The status message; empty when the update was whole.
    std::string friends(const std::vector<std::uint8_t>& bytes) {
        Buffer body = test::BodyOf(bytes);
        ErrorStatus status(ErrorDetails::Capture);
        system.readFriendListUpdate(body, body.capacity(), status);
        // Checked for each update, so a cut or refused packet must not move the position past the
        // end either.
        EXPECT_LE(body.position(), body.capacity());
        return status.Failed() ? status.Message() : std::string();
    }
    std::string friends(const std::vector<FriendRecord>& records) {
        return friends(test::EncodeFriendRecords(records));
    }
    std::string ignores(const std::vector<std::uint8_t>& bytes) {
        Buffer body = test::BodyOf(bytes);
        ErrorStatus status(ErrorDetails::Capture);
        system.readIgnoreListUpdate(body, body.capacity(), status);
        return status.Failed() ? status.Message() : std::string();
    }
    std::string ignores(const std::vector<IgnoreRecord>& records) {
        return ignores(test::EncodeIgnoreRecords(records));
    }
    // The clock is set a quarter second past the whole second: at(100) is 100250 ms. Two calls
    // therefore differ by whole seconds.
    void at(std::uint64_t seconds) { host.nowMs = seconds * 1000 + 250; }
    std::vector<std::string> friendNames() const {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < system.friends().count(); ++i)
            names.push_back(system.friends().entry(i)->name.displayText());
        return names;
    }
    const FriendEntry& friendNamed(const char* name) const {
        // A missing friend is reported as a failure and answered with an empty entry, so the test
        // goes on without using a null pointer. ASSERT_NE cannot stand here, as it needs a
        // function that returns void.
        const FriendEntry* const entry = system.friends().find(PlayerName(name));
        EXPECT_NE(entry, nullptr) << name;
        static const FriendEntry none;
        return entry != nullptr ? *entry : none;
    }
    // Log-in notices and answers to requests reach the same host, so they are told apart by type.
    std::vector<std::string> noticeTexts(std::int32_t type) const {
        std::vector<std::string> texts;
        for (const Notice& notice : host.notices)
            if (notice.type == type) texts.push_back(notice.text);
        return texts;
    }

    test::FakeSocialListHost host;
    test::RecordingPacketSink sink;
    ClientPacketSender sender{sink};
    FriendSystem system{host, sender, 0};
};

TEST_F(FriendSystemTest, FirstListQueuesNothingAndNumbersOfflineFriendsLast) {
    EXPECT_EQ(system.friendListState(), FriendSystem::NotLoaded);
    system.setFriendListLoading();
    EXPECT_EQ(system.friendListState(), FriendSystem::Loading);
    // Cy and Bo are offline and stand on either side of Ann, which shows both the numbering and
    // the sorting that follows.
    EXPECT_EQ(friends({Offline("Cy"), Online("Ann", 302), Offline("Bo")}), "");
    EXPECT_EQ(system.friendListState(), FriendSystem::Loaded);
    EXPECT_EQ(host.friendChanges, 1);
    EXPECT_TRUE(system.friends().notifications().empty());
    // One counter numbers the entries as they arrive, and the first list negates the number of
    // those offline: Cy -1, Ann 2, Bo -3.
    EXPECT_EQ(friendNamed("Cy").order, -1);
    EXPECT_EQ(friendNamed("Ann").order, 2);
    EXPECT_EQ(friendNamed("Bo").order, -3);
    const FriendEntry& ann = friendNamed("Ann");
    EXPECT_EQ(ann.worldText, "World 302");
    EXPECT_EQ(ann.worldTag, 3);
    EXPECT_EQ(ann.worldValue, -7);
    EXPECT_EQ(ann.extraText, "extra");
    // An offline entry has no world details; its tag is -1 rather than the 3 of an online one.
    EXPECT_EQ(friendNamed("Bo").worldTag, -1);
    EXPECT_EQ(friendNames(), (std::vector<std::string>{"Ann", "Cy", "Bo"}));

    // One who goes offline later lists before those offline from the start.
    EXPECT_EQ(friends({Online("Bo", 303)}), "");
    // Coming online used up 4, so going offline gives Bo 5. It is not negated, as this is no
    // longer the first list, and so Bo sorts ahead of Cy with -1.
    EXPECT_EQ(friends({Offline("Bo")}), "");
    EXPECT_EQ(friendNamed("Bo").order, 5);
    EXPECT_EQ(friendNames(), (std::vector<std::string>{"Ann", "Bo", "Cy"}));
}

TEST_F(FriendSystemTest, LogInNoticesWaitFiveSecondsAndFlipsCancel) {
    struct Change {
        std::uint64_t second;
        FriendRecord record;
    };
    struct Case {
        const char* label;
        bool firstOnline;
        std::vector<Change> changes;
        std::uint64_t shownAt;
        std::vector<std::string> shown;
    };
    // A notice is told once it is more than 5 seconds old: queued at 100, it waits at 105 and is
    // told at 106. The opposite change within that time cancels it, so in at 100 and out at 103
    // tells nothing. In the last case the log-in at 101 cancels the log-out from 100, and the one
    // from 102 is told.
    const Case cases[] = {
        {"in and out within 5 s", false, {{100, Online("Ann", 5)}, {103, Offline("Ann")}}, 120, {}},
        {"5 s old still waits", false, {{100, Online("Ann", 5)}}, 105, {}},
        {"6 s old is told with the update's text",
         false,
         {{100, Online("ANN", 5)}},
         106,
         {"ANN has logged in."}},
        {"world to world is a second log-in",
         false,
         {{100, Online("Ann", 5)}, {101, Online("Ann", 6)}},
         110,
         {"Ann has logged in.", "Ann has logged in."}},
        {"log-out", true, {{100, Offline("Ann")}}, 110, {"Ann has logged out."}},
        {"out, in, out again: the last stays",
         true,
         {{100, Offline("Ann")}, {101, Online("Ann", 5)}, {102, Offline("Ann")}},
         110,
         {"Ann has logged out."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // clear() leaves the notification queue as it is, so the queue is emptied separately.
        // Otherwise the notice still waiting after the 5 s case would be told in the next one.
        system.clear();
        system.friends().notifications().clear();
        host.notices.clear();
        at(90);
        // After clear() this counts as a first list again. It sets whether Ann starts online or
        // offline and queues no notice of its own.
        ASSERT_EQ(friends({c.firstOnline ? Online("Ann", 5) : Offline("Ann")}), "");
        for (const Change& change : c.changes) {
            at(change.second);
            ASSERT_EQ(friends({change.record}), "");
            // Run after each change as well, at a time when no notice is old enough; such a run
            // must leave the waiting ones in the queue.
            system.processLoginNotifications();
        }
        at(c.shownAt);
        system.processLoginNotifications();
        EXPECT_EQ(noticeTexts(FriendSystem::LoginNoticeType), c.shown);
        // Compares the total too, so a notice of another type would also fail the case.
        EXPECT_EQ(host.notices.size(), c.shown.size());
    }
    // Notices told or cancelled leave the queue; a waiting one stays.
    EXPECT_TRUE(system.friends().notifications().empty());
}

TEST_F(FriendSystemTest, RenamesMergeOrCarryAnEntry) {
    ASSERT_EQ(friends({Online("Ann", 301), Offline("Bea")}), "");
    // Both names are listed: the entry under the former name goes.
    ASSERT_EQ(friends({Renamed("Ann", "Bea")}), "");
    // Ann's own entry stays and Bea's is dropped, so one person is not listed twice.
    EXPECT_EQ(friendNames(), (std::vector<std::string>{"Ann"}));
    // Only the former name is listed: that entry takes the new name.
    ASSERT_EQ(friends({Renamed("Cyd", "ann")}), "");
    ASSERT_EQ(system.friends().count(), 1);
    const FriendEntry* const cyd = system.friends().entry(0);
    EXPECT_EQ(cyd->name.displayText(), "Cyd");
    // The former name is stored with the text of the update, "ann", and not with that of the entry
    // it replaced.
    EXPECT_EQ(cyd->previousName.displayText(), "ann");
    // Looking up the former name finds the renamed entry, and isFriend() accepts it as well,
    // whatever its case.
    EXPECT_EQ(system.friends().find(PlayerName("Ann")), cyd);
    EXPECT_TRUE(system.isFriend(PlayerName("ANN")));
    // Without the flag a former name finds nothing: a new entry.
    FriendRecord plain = Offline("Dee");
    // The encoder gets a former name but no rename flag, so Cyd stays and Dee is added beside it.
    plain.previousName = "Cyd";
    ASSERT_EQ(friends({plain}), "");
    EXPECT_EQ(system.friends().count(), 2);
}

TEST_F(FriendSystemTest, KeepsFourHundredAndReadsThePacketToItsEnd) {
    std::vector<FriendRecord> records;
    // This makes f0 to f400, one record more than the list holds.
    for (int i = 0; i < 401; ++i) records.push_back(Online("f" + std::to_string(i), 302));
    const std::vector<std::uint8_t> bytes = test::EncodeFriendRecords(records);
    Buffer body = test::BodyOf(bytes);
    ErrorStatus status(ErrorDetails::Capture);
    system.readFriendListUpdate(body, body.capacity(), status);
    EXPECT_FALSE(status.Failed()) << status.Message();
    // The record for f400 is read although there is no room for it, which keeps the reading
    // position right to the packet's end.
    EXPECT_EQ(body.position(), bytes.size());
    EXPECT_EQ(system.friends().count(), FriendList::Capacity);
    EXPECT_FALSE(system.friends().contains(PlayerName("f400")));
}

TEST_F(FriendSystemTest, AnInvalidNameStopsThePacketUnsorted) {
    // The empty name is the third record, so the two before it are already stored and Bo after it
    // is not reached.
    EXPECT_EQ(friends({Online("Cy", 5), Online("Ann", 301), Offline(""), Offline("Bo")}),
              "Name is invalid");
    // Sorted, Ann (on the client's world) would come first.
    EXPECT_EQ(friendNames(), (std::vector<std::string>{"Cy", "Ann"}));
    // Stopping early does not undo the update: the list counts as loaded and the listeners are
    // told once.
    EXPECT_EQ(system.friendListState(), FriendSystem::Loaded);
    EXPECT_EQ(host.friendChanges, 1);
}

TEST_F(FriendSystemTest, ARecordCutShortReadsNothingPastTheEnd) {
    const std::vector<std::uint8_t> first = test::EncodeFriendRecords({Online("Cy", 5)});
    const std::vector<std::uint8_t> whole =
        test::EncodeFriendRecords({Online("Cy", 5), Online("Ann", 301)});
    // Starts one byte into the second record, because a cut exactly after the first would be a
    // whole update of one friend.
    for (std::size_t end = first.size() + 1; end < whole.size(); ++end) {
        SCOPED_TRACE(end);
        // Without this, the friends of the previous pass would still be listed and the check below
        // would prove nothing.
        system.clear();
        EXPECT_EQ(friends(std::vector<std::uint8_t>(whole.begin(), whole.begin() + end)),
                  "FriendList.readUpdate - friend record cut short");
        EXPECT_EQ(friendNames(), (std::vector<std::string>{"Cy"}));
    }
}

TEST_F(FriendSystemTest, IgnoreUpdatesAddRenameAndRemoveUnsorted) {
    // A comparator is set on purpose: the entries still come out as Ann, Cy, Bo, so an update by
    // itself does not sort the ignore list.
    system.ignores().addComparator(CompareName<IgnoreEntry>::make(false));
    EXPECT_EQ(ignores({Ignored("Ann"), Ignored("Cy"), Ignored("Bo")}), "");
    EXPECT_EQ(host.ignoreChanges, 1);
    const IgnoreList& list = system.ignores();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.entry(0)->name.displayText(), "Ann");
    // Counted from 0, unlike the friends' order numbers, which start at 1.
    EXPECT_EQ(list.entry(1)->addOrder, 1);
    EXPECT_EQ(list.entry(2)->extraText, "note Bo");

    IgnoreRecord removal;
    removal.removal = true;
    removal.name = "ANN";
    // One packet removes, renames and adds. Ann goes and the others move up, Bo becomes Bob in
    // place, and Dee is added at the end because flags 0 leave Cy alone.
    EXPECT_EQ(ignores({removal, Ignored("Bob", "Bo", 1), Ignored("Dee", "Cy", 0)}), "");
    EXPECT_TRUE(sink.packets.empty()) << "the server's removal sends nothing back";
    EXPECT_EQ(host.listStamps, 1);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.entry(0)->name.displayText(), "Cy");
    EXPECT_EQ(list.entry(1)->name.displayText(), "Bob");
    EXPECT_EQ(list.entry(1)->previousName.displayText(), "Bo");
    EXPECT_EQ(list.entry(2)->name.displayText(), "Dee") << "flags 0: no rename";
    // Dee gets 2 although three names were added before her: the removed entry's number does not
    // push later ones up, as it would with a counter that only runs forward.
    EXPECT_EQ(list.entry(2)->addOrder, 2);

    IgnoreRecord emptyRemoval = removal;
    emptyRemoval.name.clear();
    EXPECT_EQ(ignores({emptyRemoval}), "Name is not valid");
    // Eve's record comes before the empty name and stays, so a refused record does not take back
    // the earlier ones.
    EXPECT_EQ(ignores({Ignored("Eve"), Ignored("")}), "Name is not valid");
    EXPECT_TRUE(list.contains(PlayerName("Eve")));
    // With its last byte missing, the record is refused as a whole and Fay is not added.
    const std::vector<std::uint8_t> cut = test::EncodeIgnoreRecords({Ignored("Fay", "Old")});
    EXPECT_EQ(ignores(std::vector<std::uint8_t>(cut.begin(), cut.end() - 1)),
              "IgnoreList.readUpdate - ignore record cut short");
    EXPECT_FALSE(list.contains(PlayerName("Fay")));
}

TEST_F(FriendSystemTest, RequestsAreCheckedInTheirOrder) {
    ASSERT_EQ(friends({Online("Ann", 302), Offline("Eve")}), "");
    // Eve is on both lists, which makes the order of the checks visible: adding her to the ignore
    // list answers "already on" before it would ask to remove her as a friend.
    ASSERT_EQ(ignores({Ignored("Cy"), Ignored("Eve")}), "");
    struct Case {
        bool addFriend;
        const char* text;
        const char* notice;  // empty: the request is sent
    };
    // The notices repeat the text as the user typed it, "ANN" or "cy", and not the spelling in the
    // list. An empty text gives neither a notice nor a packet.
    const Case cases[] = {
        {true, "", ""},
        {true, "me", "You can't add yourself to your own friend list"},
        {true, "ANN", "ANN is already on your friend list"},
        {true, "CY", "Please remove CY from your ignore list first"},
        {true, "Dee", ""},
        {false, "", ""},
        {false, "ME", "You can't add yourself to your own ignore list"},
        {false, "cy", "cy is already on your ignore list"},
        {false, "eve", "eve is already on your ignore list"},
        {false, "Ann", "Please remove Ann from your friend list first"},
        {false, "Dee", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.addFriend ? "friend " : "ignore ") + c.text);
        host.notices.clear();
        sink.packets.clear();
        if (c.addFriend)
            system.addFriend(c.text);
        else
            system.addIgnore(c.text);
        // A packet is due when there is some text and no check has answered it with a notice.
        const bool sent = *c.notice == '\0' && *c.text != '\0';
        EXPECT_EQ(noticeTexts(FriendSystem::RequestNoticeType),
                  *c.notice != '\0' ? std::vector<std::string>{c.notice}
                                    : std::vector<std::string>{});
        ASSERT_EQ(sink.packets.size(), sent ? 1u : 0u);
        if (!sent) continue;
        // Adding a friend goes out as type 82 and adding an ignore as type 71; both carry the
        // typed name.
        EXPECT_EQ(sink.packets[0].type, c.addFriend ? 82 : 71);
        EXPECT_EQ(sink.packets[0].decoded.text("name"), c.text);
    }
    // The player's own name counts as a friend although no entry exists for it.
    EXPECT_TRUE(system.isFriend(PlayerName("Me")));
    EXPECT_EQ(system.friends().count(), 2) << "the lists wait for the server";
}

TEST_F(FriendSystemTest, FullListsAnswerFirst) {
    std::vector<FriendRecord> records;
    // 200 friends and 100 ignores are exactly the limits for a free user, and well below the 400
    // of a member.
    for (int i = 0; i < 200; ++i) records.push_back(Offline("f" + std::to_string(i)));
    ASSERT_EQ(friends(records), "");
    std::vector<IgnoreRecord> ignored;
    for (int i = 0; i < 100; ++i) ignored.push_back(Ignored("i" + std::to_string(i)));
    ASSERT_EQ(ignores(ignored), "");

    host.member = false;
    // The player's own name would otherwise get the "can't add yourself" notice, so the answer
    // shows that the full list is checked before the name.
    system.addFriend("Me");
    system.addIgnore("Me");
    EXPECT_EQ(noticeTexts(FriendSystem::RequestNoticeType),
              (std::vector<std::string>{
                  "Your friend list is full. Max of 200 for free users, and 400 for members",
                  "Your ignore list is full. Max of 100 for free users, and 400 for members"}));
    // The same lists have room again for a member, so both requests are sent.
    host.member = true;
    system.addFriend("Dee");
    system.addIgnore("Dee");
    ASSERT_EQ(sink.packets.size(), 2u);

    records.clear();
    // Adds f200 to f399 to the 200 already listed, which reaches the member limit of 400.
    for (int i = 200; i < 400; ++i) records.push_back(Offline("f" + std::to_string(i)));
    ASSERT_EQ(friends(records), "");
    host.notices.clear();
    system.addFriend("Dee");
    EXPECT_EQ(noticeTexts(FriendSystem::RequestNoticeType),
              (std::vector<std::string>{
                  "Your friend list is full. Max of 200 for free users, and 400 for members"}));
}

TEST_F(FriendSystemTest, RemovalsFindOnlyTheCurrentName) {
    ASSERT_EQ(friends({Renamed("Ann", "Old Ann")}), "");
    ASSERT_EQ(ignores({Ignored("Cy", "Old Cy", 1), Ignored("Dee")}), "");
    // The update above has already run the listeners, so the checks below compare with this count.
    const std::int32_t changes = host.friendChanges;
    // A removal looks at the current name alone, unlike isFriend(), which also accepts a former
    // one. Nothing is removed, sent or stamped here.
    system.removeFriend("Old Ann");
    EXPECT_TRUE(sink.packets.empty());
    EXPECT_EQ(host.friendChanges, changes + 1) << "the listeners run for any text";
    EXPECT_EQ(host.listStamps, 0);
    // An empty text returns before the listeners, so their count does not move.
    system.removeFriend("");
    EXPECT_EQ(host.friendChanges, changes + 1);

    system.removeFriend("ann");
    system.removeIgnore("Old Cy", FriendSystem::Send::Yes);
    system.removeIgnore("cy", FriendSystem::Send::Yes);
    // Send::No removes the entry and stamps the list but sends nothing, which is why three
    // removals leave two packets.
    system.removeIgnore("Dee", FriendSystem::Send::No);
    EXPECT_EQ(system.friends().count(), 0);
    EXPECT_EQ(system.ignores().count(), 0);
    // One stamp for each entry that was really removed: Ann, Cy and Dee. The two tries with former
    // names add none.
    EXPECT_EQ(host.listStamps, 3);
    ASSERT_EQ(sink.packets.size(), 2u);
    EXPECT_EQ(sink.packets[0].type, 28);
    EXPECT_EQ(sink.packets[0].decoded.text("name"), "ann");
    EXPECT_EQ(sink.packets[1].type, 74);
    EXPECT_EQ(sink.packets[1].decoded.text("name"), "cy");
}

TEST_F(FriendSystemTest, RankPacketCarriesTheRankFrom128) {
    system.setFriendRank("Bob", 3);
    system.setFriendRank("Bob", 0);
    ASSERT_EQ(sink.packets.size(), 2u);
    for (const auto& packet : sink.packets) {
        EXPECT_EQ(packet.type, 6);
        // An empty error means the fake server's decoder accepted the packet.
        EXPECT_EQ(packet.decoded.error, "");
        EXPECT_EQ(packet.decoded.text("name"), "Bob");
    }
    // The first byte is 128 minus the rank, so rank 3 gives 125 and rank 0 gives 128; the name
    // follows, ended by a zero byte.
    EXPECT_EQ(sink.packets[0].body, (std::vector<std::uint8_t>{125, 'B', 'o', 'b', 0}));
    EXPECT_EQ(sink.packets[1].body.front(), 128);
}

TEST_F(FriendSystemTest, WithoutALocalPlayerTheEmptyKeyIsOwn) {
    // An empty local name has an empty key, and "!!" has no characters that count in a key. The
    // two compare as equal, so "!!" is taken for the player's own name.
    host.localName = PlayerName();
    EXPECT_TRUE(system.isFriend(PlayerName("!!")));
    EXPECT_FALSE(system.isFriend(PlayerName("Ann")));
    ASSERT_EQ(friends({Offline("Ann")}), "");
    // Names on the list are still found when there is no local player.
    EXPECT_TRUE(system.isFriend(PlayerName("ANN")));
}

TEST_F(FriendSystemTest, ClearAtLogInKeepsQueueOrdersAndCounter) {
    ASSERT_EQ(friends({Offline("Ann")}), "");
    at(100);
    // Ann was offline in the loaded list, so this log-in queues one notice and takes number 2.
    ASSERT_EQ(friends({Online("Ann", 5)}), "");
    system.friends().addComparator(CompareName<FriendEntry>::make(true));
    // Clearing drops the entries and the loaded state, but the queued notice, the comparator and
    // the order counter carry on.
    system.clear();
    EXPECT_EQ(system.friendListState(), FriendSystem::NotLoaded);
    EXPECT_EQ(system.friends().count(), 0);
    EXPECT_EQ(system.friends().notifications().size(), 1u);
    EXPECT_NE(system.friends().comparator(), nullptr);
    ASSERT_EQ(friends({Offline("Bo")}), "");
    // The counter stood at 2, so Bo gets 3, and it is negative because the list after clear() is
    // treated as a first list again.
    EXPECT_EQ(friendNamed("Bo").order, -3);
}

}  // namespace
}  // namespace mrth::tarnwick
