// The world-list body, both sorts and selecting a world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "httpserver/worldlist/WorldListBody.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/login/WorldSelectHost.h"

namespace mrth::tarnwick {
namespace {

using test::EncodeWorldList;
using test::WorldListRecord;

// The address follows from the id, so worlds with different ids also differ in address: id 7 gives
// "w7.worlds.test". The activity defaults to "-", which the key sort puts last in both directions.
WorldListRecord World(std::int32_t id, std::int32_t players, std::int32_t flags = 0,
                      std::string activity = "-", std::int32_t location = 0) {
    WorldListRecord world;
    world.id = id;
    world.playerCount = players;
    world.flags = flags;
    world.activity = std::move(activity);
    world.location = location;
    world.address = "w" + std::to_string(id) + ".worlds.test";
    return world;
}

// Reads through entry(), so the ids come in the list's current sort order, not in the order of the
// body. The result of entry() is dereferenced unchecked: each index below worldCount() has to give
// an entry.
std::vector<std::int32_t> Ids(const WorldList& list) {
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < list.worldCount(); ++i) ids.push_back(list.entry(i)->id);
    return ids;
}

// Goes through the encoder and applyBody, so the lists in these tests pass the real decoder. A
// failed ASSERT here only leaves this helper; the calling test runs on with the list as it was.
void Apply(WorldList& list, const std::vector<WorldListRecord>& worlds) {
    ASSERT_TRUE(list.applyBody(EncodeWorldList(worlds)));
}

TEST(WorldListBody, DecodesEveryFieldInListOrder) {
    std::vector<WorldListRecord> worlds = {World(65535, 0xFFFF, -1, "Caf\xC3\xA9", 255),
                                           World(1, 2000, 0x20000001, "Trade", 128),
                                           World(7, 0, 0, "-", 0)};
    // Replaces the 0xFFFF given above, because the loop below compares the decoded count with this
    // record and the decoder yields -1, not 65535.
    worlds[0].playerCount = -1;  // 0xFFFF on the wire
    std::vector<std::unique_ptr<WorldEntry>> entries;
    // decodeBody fills a bare vector without a WorldList, so no sort runs and the ids stay 65535,
    // 1, 7. A list would show them as 1, 7, 65535.
    ASSERT_TRUE(WorldList::decodeBody(EncodeWorldList(worlds, 0x7F000001), entries));
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t i = 0; i < worlds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]->id, worlds[i].id);
        EXPECT_EQ(entries[i]->flags, worlds[i].flags);
        EXPECT_EQ(entries[i]->address, worlds[i].address);
        EXPECT_EQ(entries[i]->activity, worlds[i].activity);
        EXPECT_EQ(entries[i]->location, worlds[i].location);
        EXPECT_EQ(entries[i]->playerCount, worlds[i].playerCount);
        // The position is the index in the body. It stays with the entry when a list is sorted,
        // which is what lets the position column bring the body's order back.
        EXPECT_EQ(entries[i]->listPosition, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(entries[0]->playerCount, -1);
    EXPECT_EQ(entries[0]->location, 255);  // unsigned
}

TEST(WorldListBody, CountZeroIsAnEmptyList) {
    WorldList list;
    // One world goes in first, so the zero below shows that an empty body replaces a list, not
    // merely that a new list is empty.
    Apply(list, {World(1, 5)});
    Apply(list, {});
    EXPECT_EQ(list.worldCount(), 0);
    EXPECT_EQ(list.first(), nullptr);
}

TEST(WorldListBody, EveryCutIsRefusedAndKeepsTheOldList) {
    const std::vector<std::uint8_t> whole =
        EncodeWorldList({World(10, 3, 1, "Quests", 4), World(11, -1, 0, "-", 9)});
    WorldList list;
    // Id 99 is in neither record of the cut body, so a list that was partly overwritten before the
    // refusal would show at once.
    Apply(list, {World(99, 1)});
    // Runs from no bytes at all up to one byte short of the whole, so cuts inside the header,
    // inside a text and between records are all tried.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        // A copy of exactly this length: a read past it is a heap overflow.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + length);
        EXPECT_FALSE(list.applyBody(cut));
        EXPECT_EQ(Ids(list), std::vector<std::int32_t>{99});
    }
    // The same list then takes the whole body: the refusals before it leave nothing behind that
    // blocks a later one.
    EXPECT_TRUE(list.applyBody(whole));
    EXPECT_EQ(list.worldCount(), 2);
}

TEST(WorldListBody, CountBeyondTheBodyIsRefused) {
    std::vector<std::uint8_t> body = EncodeWorldList({World(1, 1)});
    // Byte 4 is the high byte of the count, whose low byte stays 1, so the body claims 65281
    // worlds.
    body[4] = 0xFF;  // count 0xFF01 with one record
    std::vector<std::unique_ptr<WorldEntry>> entries;
    EXPECT_FALSE(WorldList::decodeBody(body, entries));
    // The one record that is complete must not be handed out either: a refused body yields no
    // entries.
    EXPECT_TRUE(entries.empty());
}

TEST(WorldListIteration, FirstNextFindAndEntries) {
    WorldList list;
    // Id 1 appears twice, with 1 and with 9 players, so the order needs the second column and
    // findById has two candidates.
    Apply(list, {World(3, 1), World(1, 1), World(2, 1), World(1, 9)});
    // Column order: id ascending, then players.
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1, 1, 2, 3}));
    std::vector<std::int32_t> walked;
    // The walk's position is kept inside the list: first() rewinds it and next() moves it. Two
    // walks over one list at the same time would disturb each other.
    for (const WorldEntry* world = list.first(); world; world = list.next())
        walked.push_back(world->id);
    EXPECT_EQ(walked, Ids(list));
    // Past the end next() keeps answering null and does not wrap round; only first() starts again,
    // as the check after these shows.
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.first()->id, 1);
    EXPECT_EQ(list.findById(1)->playerCount, 1);  // the first in the current order
    EXPECT_EQ(list.findById(4), nullptr);
    // With four worlds the valid indices are 0 to 3; one step outside on either side gives null.
    EXPECT_EQ(list.entry(-1), nullptr);
    EXPECT_EQ(list.entry(4), nullptr);
}

TEST(WorldListColumnSort, OfflineWorldsLastOnPlayersBothWays) {
    WorldList list;
    Apply(list, {World(1, -1), World(2, 2000), World(3, 0), World(4, -1), World(5, 17)});
    // By plain value -1 would come first when ascending. Instead 0, 17, 2000 lead and the offline
    // worlds follow, 1 before 4 because the tie falls to the id.
    list.setPrimarySortColumn(WorldList::PlayersColumn, 1);
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{3, 5, 2, 1, 4}));
    // Only the players' direction turns round. The id column keeps its own ascending direction, so
    // 1 still stands before 4.
    list.setPrimarySortColumn(WorldList::PlayersColumn, 0);
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{2, 5, 3, 1, 4}));
}

TEST(WorldListColumnSort, PrimaryColumnKeepsTheOthersInOrder) {
    WorldList list;
    // From the order 0, 1, 2, 3 this only turns column 0 to descending. The next call moves column
    // 1 to the front and column 0 slides to second place, taking its direction 0 along.
    list.setPrimarySortColumn(0, 0);
    list.setPrimarySortColumn(1, 1);
    EXPECT_EQ(list.sortColumns(), (std::array<std::int32_t, 4>{1, 0, 2, 3}));
    EXPECT_EQ(list.sortAscending(), (std::array<std::int32_t, 4>{1, 0, 1, 1}));
    list.setPrimarySortColumn(7, 1);  // not a column: nothing changes
    EXPECT_EQ(list.sortColumns(), (std::array<std::int32_t, 4>{1, 0, 2, 3}));
}

TEST(WorldListColumnSort, SameArrowTwiceChangesNothing) {
    WorldList list;
    Apply(list, test::SampleWorldList(60, "worlds.test"));
    list.setPrimarySortColumn(WorldList::TypeColumn, 0);
    const std::vector<std::int32_t> once = Ids(list);
    // Repeating the call with the same arguments must not toggle the direction or reshuffle worlds
    // of equal type.
    list.setPrimarySortColumn(WorldList::TypeColumn, 0);
    EXPECT_EQ(Ids(list), once);
}

// The order equals a stable sort by the same keys, for every column and
// direction, over a list with ties and offline worlds.
TEST(WorldListColumnSort, MatchesAnIndependentSort) {
    std::vector<WorldListRecord> worlds = test::SampleWorldList(97, "worlds.test");
    // Every third world gets an id from 400 to 404, so 33 worlds share five ids and sorting by id
    // has to fall through to the later columns.
    for (std::size_t i = 0; i < worlds.size(); i += 3)
        worlds[i].id = 400 + static_cast<std::int32_t>(i % 5);
    WorldList list;
    Apply(list, worlds);
    // The same list serves all passes, so the columns pile up: when column 3 is chosen the full
    // order is 3, 2, 1, 0.
    for (std::int32_t column = 0; column < 4; ++column) {
        for (std::int32_t ascending = 0; ascending < 2; ++ascending) {
            SCOPED_TRACE(column * 2 + ascending);
            list.setPrimarySortColumn(column, ascending);
            // Filled from the order the list has just produced. If that order is right the stable
            // sort below moves nothing; if it is wrong, the two differ from the first misplaced
            // world on.
            std::vector<const WorldEntry*> expected;
            for (std::int32_t i = 0; i < list.worldCount(); ++i) expected.push_back(list.entry(i));
            const auto columns = list.sortColumns();
            const auto directions = list.sortAscending();
            // The key of one world in one column. Ascending, an offline world counts as 2001, just
            // above a full 2000; descending, its -1 is already the smallest value and needs no
            // help.
            auto value = [](const WorldEntry& w, std::int32_t c, bool up) -> std::int32_t {
                if (c == 1) return up && w.playerCount == -1 ? 2001 : w.playerCount;
                if (c == 2) return w.listPosition;
                if (c == 3) return w.flags & 1;
                return w.id;
            };
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const WorldEntry* a, const WorldEntry* b) {
                                 // The first column in which the two worlds differ decides, by
                                 // that column's own direction. Positions are unique, so two
                                 // different entries never tie on all four.
                                 for (std::size_t k = 0; k < 4; ++k) {
                                     const bool up = directions[k] == 1;
                                     const std::int32_t x = value(*a, columns[k], up);
                                     const std::int32_t y = value(*b, columns[k], up);
                                     if (x != y) return up ? x < y : x > y;
                                 }
                                 return false;
                             });
            // Compares the entries' addresses rather than their ids, since several worlds share an
            // id here and a swap among them would go unseen.
            for (std::int32_t i = 0; i < list.worldCount(); ++i)
                ASSERT_EQ(list.entry(i), expected[static_cast<std::size_t>(i)]) << i;
        }
    }
}

// One call of sortByKeys and the ids it must leave. A key2 of -1 means that there is no second
// key, and descending2 then plays no part.
struct KeyCase {
    const char* name;
    std::int32_t key1;
    bool descending1;
    std::int32_t key2;
    bool descending2;
    std::vector<std::int32_t> ids;
};

TEST(WorldListKeySort, Table) {
    // Worlds 2 and 5 tie on 50 players and on the activity "-", and each flag bit is set in two
    // worlds, so the second key decides somewhere in most cases.
    const std::vector<WorldListRecord> worlds = {
        World(1, -1, 0, "Trade", 3),         World(2, 50, 1 | 8, "-", 1),
        World(3, 2000, 4, "Tr", 2),          World(4, 0, 2, "Quests", 0),
        World(5, 50, 1 | 2 | 4 | 8, "-", 4),
    };
    // For example "bit 2 then id descending": flag value 4 is set in worlds 3 and 5, so the unset
    // ones lead as 4, 2, 1 and then come 5, 3.
    const KeyCase cases[] = {
        {"players ascending, offline last", 1, false, 0, false, {4, 2, 5, 3, 1}},
        {"players descending, offline last", 1, true, 0, false, {3, 2, 5, 4, 1}},
        {"players tie broken by id descending", 1, true, 0, true, {3, 5, 2, 4, 1}},
        {"location", 2, false, -1, false, {4, 2, 3, 1, 5}},
        {"activity ascending, prefix first, '-' last", 3, false, 0, false, {4, 3, 1, 2, 5}},
        {"activity descending, '-' still last", 3, true, 0, false, {1, 3, 4, 2, 5}},
        {"bit 3 then id", 4, false, 0, false, {1, 3, 4, 2, 5}},
        {"bit 1 descending then id", 5, true, 0, false, {4, 5, 1, 2, 3}},
        {"bit 2 then id descending", 6, false, 0, true, {4, 2, 1, 5, 3}},
        {"members descending then id", 7, true, 0, false, {2, 5, 1, 3, 4}},
        {"unknown key is id", 42, true, -1, false, {5, 4, 3, 2, 1}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorldList list;
        Apply(list, worlds);
        list.sortByKeys(c.key1, c.descending1, c.key2, c.descending2);
        EXPECT_EQ(Ids(list), c.ids);
        // The key sort arranges the worlds but leaves the columns of the arrow sort alone.
        EXPECT_EQ(list.sortColumns(), (std::array<std::int32_t, 4>{0, 1, 2, 3}));
    }
}

TEST(WorldListKeySort, SecondKeyMinusOneEndsTheComparison) {
    WorldEntry a;
    WorldEntry b;
    a.id = 1;
    b.id = 2;
    a.location = b.location = 5;
    // Equal locations with no second key compare as 0, although the ids differ; the next two lines
    // let the id decide, once in each direction.
    EXPECT_EQ(WorldEntry::compareByKeys(a, b, 2, false, -1, false), 0);
    EXPECT_LT(WorldEntry::compareByKeys(a, b, 2, false, 0, false), 0);
    EXPECT_GT(WorldEntry::compareByKeys(a, b, 2, false, 0, true), 0);
    WorldList empty;
    empty.sortByKeys(1, false, 0, false);  // nothing to sort
    EXPECT_EQ(empty.worldCount(), 0);
}

// Its getters return what the setters stored, so a second select() is compared with the state the
// first one left, just as with a lasting host.
class RecordingSelectHost final : public WorldSelectHost {
public:
    bool membersWorld() const override { return members; }
    void setMembersWorld(bool value) override {
        members = value;
        ++membersChanges;
    }
    std::int32_t worldFlags() const override { return flags; }
    void loadTitleLogo(std::int32_t value) override { logos.push_back(value); }
    void setWorldHost(const std::string& value) override { host = value; }
    void setWorldId(std::int32_t value) override { id = value; }
    void setWorldFlags(std::int32_t value) override { flags = value; }
    // Notes the id held at the moment of the call. Had the ports been chosen before setWorldId,
    // the old id would be recorded.
    void selectGamePorts() override { portsFor.push_back(id); }
    std::int32_t defaultWorldId() const override { return defaultWorld; }
    void setLoginWorldFlags(bool shown, bool checked) override {
        warningShown = shown;
        defaultChecked = checked;
    }

    bool members = false;
    std::int32_t membersChanges = 0;
    std::int32_t flags = 0;
    std::vector<std::int32_t> logos;
    std::string host;
    std::int32_t id = 0;
    std::vector<std::int32_t> portsFor;
    std::int32_t defaultWorld = -1;
    // Starts as true so that select() has to clear it; a false at the start would prove nothing.
    bool warningShown = true;
    bool defaultChecked = false;
};

TEST(WorldSelect, CopiesTheWorldAndChangesOnlyWhatDiffers) {
    RecordingSelectHost host;
    // The default is the second world picked below, so the first pick must leave the default mark
    // off and the second must set it.
    host.defaultWorld = 302;
    WorldEntry members;
    members.id = 301;
    members.flags = WorldEntry::MembersBit | WorldEntry::SeasonalBit;
    members.address = "w301.worlds.test";
    members.select(host);
    EXPECT_TRUE(host.members);
    EXPECT_EQ(host.membersChanges, 1);
    EXPECT_EQ(host.logos, std::vector<std::int32_t>{members.flags});
    EXPECT_EQ(host.host, "w301.worlds.test");
    EXPECT_EQ(host.id, 301);
    EXPECT_EQ(host.flags, members.flags);
    EXPECT_EQ(host.portsFor, std::vector<std::int32_t>{301});  // after the id
    EXPECT_FALSE(host.warningShown);
    EXPECT_FALSE(host.defaultChecked);

    // Same members state and flags: no cache clearing, no logo.
    WorldEntry same = members;
    same.id = 302;
    // Raised again by hand, since the first select() already cleared it and the second has to do
    // so by itself.
    host.warningShown = true;
    same.select(host);
    EXPECT_EQ(host.membersChanges, 1);
    EXPECT_EQ(host.logos.size(), 1u);
    EXPECT_TRUE(host.defaultChecked);
    EXPECT_FALSE(host.warningShown);

    // No flags at all: leaving members' worlds is a change too, so the host gets its second
    // members call and a logo for flags 0.
    WorldEntry free;
    free.id = 5;
    free.select(host);
    EXPECT_FALSE(host.members);
    EXPECT_EQ(host.membersChanges, 2);
    EXPECT_EQ(host.logos, (std::vector<std::int32_t>{members.flags, 0}));
}

}  // namespace
}  // namespace mrth::tarnwick
