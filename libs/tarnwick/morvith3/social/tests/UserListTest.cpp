// The user list's slots and name indexes, the default orders of the three
// lists and the comparator chains scripts build.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SocialListTestSupport.h"
#include "tarnwick/morvith3/social/FriendChannel.h"
#include "tarnwick/morvith3/social/FriendList.h"
#include "tarnwick/morvith3/social/IgnoreList.h"

namespace mrth::tarnwick {
namespace {

using test::FakeSocialListHost;

// Reads the slots from 0 up to the count and dereferences each, so no slot below the count may be
// null. It returns the names as displayed, not their lookup form.
template <class List>
std::vector<std::string> NamesOf(const List& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.count(); ++i) names.push_back(list.entry(i)->name.displayText());
    return names;
}

// Names match by a folded form: case is ignored, and a space, an underscore and a hyphen count as
// the same, so "OLD-NAME" finds "old_name".
TEST(UserList, IndexesNamesAndFormerNames) {
    IgnoreList list(0);
    ASSERT_NE(list.addName(PlayerName("Ann")), nullptr);
    EXPECT_EQ(list.addName(PlayerName("ANN")), nullptr);
    EXPECT_EQ(list.count(), 1);
    // An empty display text is not refused by the name test.
    EXPECT_NE(list.addName(PlayerName()), nullptr);
    // Even a second empty name takes a slot, yet neither can be looked up afterwards.
    EXPECT_NE(list.addName(PlayerName()), nullptr);
    EXPECT_FALSE(list.contains(PlayerName()));
    EXPECT_EQ(list.find(PlayerName()), nullptr);

    // The latest entry indexed with a previous name takes it over.
    IgnoreEntry* const cy = list.addUser(PlayerName("Cy"), PlayerName("Old Name"));
    IgnoreEntry* const dee = list.addUser(PlayerName("Dee"), PlayerName("old_name"));
    ASSERT_NE(cy, nullptr);
    ASSERT_NE(dee, nullptr);
    // Cy loses the former name in both its forms, so only Dee still claims it.
    EXPECT_TRUE(cy->previousName.displayText().empty());
    EXPECT_TRUE(cy->previousName.getCanonical().empty());
    EXPECT_EQ(list.find(PlayerName("OLD-NAME")), dee);
    EXPECT_TRUE(list.contains(PlayerName("old name")));
    // findByName looks at current names only, whereas find and contains also accept a former name.
    EXPECT_EQ(list.findByName(PlayerName("old name")), nullptr);
    EXPECT_EQ(list.find(PlayerName("cy")), cy);

    // Clearing has to empty the name indexes along with the slots: a stale key would keep contains
    // true and make the second adding of Ann fail as a duplicate.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.contains(PlayerName("Ann")));
    EXPECT_FALSE(list.contains(PlayerName("old name")));
    EXPECT_NE(list.addName(PlayerName("Ann")), nullptr);
}

TEST(UserList, RemovalKeepsTheOrderAndForgetsBothNames) {
    IgnoreList list(0);
    IgnoreEntry* const first = list.addUser(PlayerName("First"), PlayerName("Was First"));
    list.addName(PlayerName("Second"));
    list.addName(PlayerName("Third"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(list.removeEntry(*first));
    EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"Second", "Third"}));
    // The later entries moved down by one, so the slot just past the new count must answer null
    // and not the entry that used to be there.
    EXPECT_EQ(list.entry(2), nullptr);
    EXPECT_FALSE(list.contains(PlayerName("First")));
    EXPECT_FALSE(list.contains(PlayerName("Was First")));

    // An entry that was never added is refused, and the list stays as it is.
    IgnoreEntry stranger;
    EXPECT_FALSE(list.removeEntry(stranger));
    EXPECT_EQ(list.count(), 2);
}

TEST(UserList, FullListAddsNothing) {
    FakeSocialListHost host;
    FriendChannel channel(host, 0);
    // Each name is different, so the duplicate rule cannot refuse one before the channel is full.
    for (std::int32_t i = 0; i < FriendChannel::Capacity; ++i)
        ASSERT_NE(channel.addName(PlayerName("m" + std::to_string(i))), nullptr);
    EXPECT_EQ(channel.addName(PlayerName("late")), nullptr);
    EXPECT_EQ(channel.count(), FriendChannel::Capacity);
}

// Friends with the fields the orders read.
class FriendOrders : public ::testing::Test {
protected:
    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. On
    // failure the caller gets a spare entry outside the list, so it can still write fields without
    // a null check.
    FriendEntry* add(const char* name, std::int32_t world, std::int32_t order,
                     std::int32_t rank = 0) {
        FriendEntry* const entry = list.addName(PlayerName(name));
        EXPECT_NE(entry, nullptr) << name;
        if (entry == nullptr) return &m_dropped;
        entry->world = world;
        entry->order = order;
        entry->rank = rank;
        return entry;
    }
    // Sorts the list in place, so a later call starts from the order this one left.
    std::vector<std::string> sorted() {
        list.sort();
        return NamesOf(list);
    }

    // Declared before the list that is built with it, so it is constructed first and destroyed
    // last.
    FakeSocialListHost host;
    FriendList list{host, 0};

private:
    FriendEntry m_dropped;
};

TEST_F(FriendOrders, DefaultOrderWithoutAChain) {
    host.world = 301;
    add("FirstList", 0, -1);
    add("OffLater", 0, 7);
    add("ElseEarly", 302, 2);
    add("Here", 301, 9);
    add("ElseLate", 303, 5);
    FriendEntry* const flagged = add("Flagged", 302, 8);
    // The flag outranks the order: Flagged with order 8 comes before ElseEarly with order 2. World
    // 0 means offline, and there 7 comes before 4, with -1 last.
    flagged->flag1 = 1;
    add("OffEarlier", 0, 4);
    // Own world, online (flag1 first, then the order they came online),
    // then offline with the latest log-out first and the first list last.
    EXPECT_EQ(sorted(), (std::vector<std::string>{"Here", "Flagged", "ElseEarly", "ElseLate",
                                                  "OffLater", "OffEarlier", "FirstList"}));
}

TEST_F(FriendOrders, ChainsDecideInTurn) {
    host.world = 301;
    // Cy and Bo are offline, ann is on another world and Dee is on the player's own. Ranks and
    // orders cross these groups, so each chain gives a result that shows which link decided.
    add("Cy", 0, 1, 2);
    add("ann", 302, 2, 1);
    add("Bo", 0, 3, 1);
    add("Dee", 301, 4, 2);
    struct Case {
        const char* label;
        // A function builds the links afresh, since the loop below moves them into the list. The
        // lambdas capture nothing, which lets them convert to a plain function pointer, so the
        // host comes in as an argument.
        std::vector<SortComparatorPtr<FriendEntry>> (*chain)(const SocialListHost&);
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"online first, then names",
         [](const SocialListHost&) {
             std::vector<SortComparatorPtr<FriendEntry>> chain;
             chain.push_back(OnlineFirst<FriendEntry>::make(true));
             chain.push_back(CompareName<FriendEntry>::make(true));
             return chain;
         },
         {"ann", "Dee", "Bo", "Cy"}},
        {"offline first when descending",
         [](const SocialListHost&) {
             std::vector<SortComparatorPtr<FriendEntry>> chain;
             chain.push_back(OnlineFirst<FriendEntry>::make(false));
             chain.push_back(CompareOrder<FriendEntry>::make(true));
             return chain;
         },
         {"Cy", "Bo", "ann", "Dee"}},
        {"higher worlds first when descending",
         [](const SocialListHost&) {
             std::vector<SortComparatorPtr<FriendEntry>> chain;
             // The worlds run 302, 301, 0, 0. The tie between the two offline friends goes to the
             // names, descending, so Cy comes before Bo.
             chain.push_back(CompareWorld<FriendEntry>::make(false));
             chain.push_back(CompareName<FriendEntry>::make(false));
             return chain;
         },
         {"ann", "Dee", "Cy", "Bo"}},
        {"a comparator after a terminal one is not used",
         [](const SocialListHost&) {
             std::vector<SortComparatorPtr<FriendEntry>> chain;
             // Had the world link any say, the offline friends Cy and Bo would move to the front.
             chain.push_back(CompareName<FriendEntry>::make(true));
             chain.push_back(CompareWorld<FriendEntry>::make(true));
             return chain;
         },
         {"ann", "Bo", "Cy", "Dee"}},
        {"own world first, then rank, then names on no world",
         [](const SocialListHost& host) {
             std::vector<SortComparatorPtr<FriendEntry>> chain;
             // Dee leads on world 301, and Cy comes last with rank 2. Bo and ann share rank 1, and
             // their result agrees with the descending order, 3 before 2, not with their names.
             chain.push_back(OwnWorldFirst<FriendEntry>::make(host, true));
             chain.push_back(CompareRank<FriendEntry>::make(true));
             chain.push_back(CompareNameOnline<FriendEntry>::make(true));
             chain.push_back(CompareOrder<FriendEntry>::make(false));
             return chain;
         },
         {"Dee", "Bo", "ann", "Cy"}},
        {"the default order descending",
         [](const SocialListHost& host) {
             std::vector<SortComparatorPtr<FriendEntry>> chain;
             // The exact reverse of the ascending default, in which own world comes first, then
             // other worlds, then offline friends by latest log-out.
             chain.push_back(CompareDefaultFriend::make(host, false));
             return chain;
         },
         {"Cy", "Bo", "ann", "Dee"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Drops the chain of the previous case. Without this the new links would be appended
        // behind the old ones, which would go on deciding.
        list.setComparator(nullptr);
        for (SortComparatorPtr<FriendEntry>& comparator : c.chain(host))
            list.addComparator(std::move(comparator));
        EXPECT_EQ(sorted(), c.order);
    }
}

// The two friends differ in name and order, but none of these links reads those fields, so the
// chain must answer 0 in both directions and not invent an order.
TEST_F(FriendOrders, ChainableLinksAloneCallEqualEntriesEqual) {
    const FriendEntry* const a = add("Ann", 5, 1, 3);
    const FriendEntry* const b = add("Bea", 5, 2, 3);
    list.addComparator(CompareWorld<FriendEntry>::make(true));
    list.addComparator(CompareRank<FriendEntry>::make(true));
    list.addComparator(OnlineFirst<FriendEntry>::make(true));
    ASSERT_NE(list.comparator(), nullptr);
    EXPECT_EQ(list.comparator()->compare(*a, *b), 0);
    EXPECT_EQ(list.comparator()->compare(*b, *a), 0);
}

// A chain of any length is walked, sorted with and destroyed without
// recursion.
TEST_F(FriendOrders, LongChainsCostNoStack) {
    add("Bea", 1, 1);
    add("Ann", 1, 2);
    // Both friends are on world 1, so every one of these links ties and a comparison has to walk
    // the whole chain to reach the name link at its end.
    for (int i = 0; i < 200'000; ++i) list.addComparator(CompareWorld<FriendEntry>::make(true));
    list.addComparator(CompareName<FriendEntry>::make(true));
    EXPECT_EQ(sorted(), (std::vector<std::string>{"Ann", "Bea"}));
    // Destroys the whole chain at once; a destructor that called itself for each link would need
    // some 200,000 nested calls.
    list.setComparator(nullptr);
    EXPECT_EQ(sorted(), (std::vector<std::string>{"Bea", "Ann"})) << "the default order: by order";
}

TEST(UserListDefaults, IgnoresByAddingAndTheChannelByName) {
    IgnoreList ignores(0);
    const std::pair<const char*, std::int32_t> added[] = {{"Cy", 2}, {"Ann", 0}, {"Bo", 1}};
    // Overwrites the add order by hand, so the expected result differs from the sequence in which
    // the names were really added.
    for (const auto& [name, order] : added) ignores.addName(PlayerName(name))->addOrder = order;
    ignores.sort();
    EXPECT_EQ(NamesOf(ignores), (std::vector<std::string>{"Ann", "Bo", "Cy"}));
    // The first comparator added replaces the default order, here with its reverse: 2, 1, 0.
    ignores.addComparator(CompareIgnoreOrder::make(false));
    ignores.sort();
    EXPECT_EQ(NamesOf(ignores), (std::vector<std::string>{"Cy", "Bo", "Ann"}));

    FakeSocialListHost host;
    FriendChannel channel(host, 0);
    // The names mix upper and lower case. "!!" has display text but nothing to sort by, and would
    // come first if raw characters were compared.
    for (const char* name : {"cy", "Ann", "!!", "bo"}) channel.addName(PlayerName(name));
    channel.sort();
    // The name with no key sorts last.
    EXPECT_EQ(NamesOf(channel), (std::vector<std::string>{"Ann", "bo", "cy", "!!"}));
}

}  // namespace
}  // namespace mrth::tarnwick
