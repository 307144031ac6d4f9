// The owner rule of clan settings and the name orders of both clan models.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tarnwick/morvith3/social/ClanChannel.h"
#include "tarnwick/morvith3/social/ClanSettings.h"

namespace mrth::tarnwick {
namespace {

// These tests build both clan models by hand, with no records decoded, and check what they derive
// from their member lists. In the settings, updateOwner picks the owner and successor from the
// ranks and then writes the owner rank into the member it chose. In both models the sorted index
// lists member positions by folded name. The settings test edits the list directly and calls
// membersChanged before it reads the order again.
TEST(ClanSettings, OwnerIsTheFirstOfTheHighestRankAndTheSuccessorRanks125) {
    struct Case {
        std::vector<std::int8_t> ranks;
        std::int32_t owner, successor;
    };
    const Case cases[] = {
        {{125, 120, 126}, 2, 0}, {{5, 5}, 0, -1}, {{3, 125, 125, 127}, 3, 1},
        {{-1}, 0, -1},           {{}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ranks));
        ClanSettings settings;
        for (const std::int8_t rank : c.ranks) settings.members.push_back({"m", rank, 0, 0, false});
        settings.updateOwner();
        EXPECT_EQ(settings.ownerIndex, c.owner);
        EXPECT_EQ(settings.successorIndex, c.successor);
        if (c.owner >= 0) {
            EXPECT_EQ(settings.members[c.owner].rank, ClanSettings::OwnerRank);
        }
    }
}

TEST(ClanSettings, SortedIndexFollowsLowerCasedNamesAndIsRebuiltOnChange) {
    ClanSettings settings;
    settings.members = {{"bob", 0, 0, 0, false}, {"Bo", 0, 0, 0, false}, {"ANN", 0, 0, 0, false}};
    // The keys are "bob", "bo" and "ann", so the order is 2, 1, 0. Reading it here first means an
    // order kept from before the push below would show.
    EXPECT_EQ(settings.getSortedMemberIndex(), (std::vector<std::int32_t>{2, 1, 0}));
    settings.members.push_back({"Al", 0, 0, 0, false});
    settings.membersChanged();
    EXPECT_EQ(settings.getSortedMemberIndex(), (std::vector<std::int32_t>{3, 2, 1, 0}));
}

TEST(ClanChannel, FindsNamesWithoutCaseAndSortsEqualNamesInListOrder) {
    ClanChannel channel;
    channel.members = {{PlayerName("Zed"), 0, 1},
                       {PlayerName("a_b"), 0, 2},
                       {PlayerName("A B"), 0, 3},
                       {PlayerName("\xC3\x89va"), 0, 4}};
    EXPECT_EQ(channel.findMember("zED"), 0);
    // Lookup tells a space from an underscore: "A b" finds member 2, not "a_b" at 1, although the
    // two sort as equals.
    EXPECT_EQ(channel.findMember("A b"), 2);
    // Only A-Z fold: the accented capital stays as it is.
    EXPECT_EQ(channel.findMember("\xC3\xA9va"), -1);
    EXPECT_EQ(channel.findMember(""), -1);
    const std::vector<std::int32_t>& sorted = channel.getSortedMemberIndex();
    ASSERT_EQ(sorted.size(), 4u);
    // "a_b" and "A B" share a key and keep their order.
    const auto at = [&](std::int32_t member) {
        return std::find(sorted.begin(), sorted.end(), member) - sorted.begin();
    };
    // Adjacent and in list order. The place of the accented name is left unchecked.
    EXPECT_EQ(at(1) + 1, at(2));
    EXPECT_LT(at(2), at(0));
}

}  // namespace
}  // namespace mrth::tarnwick
