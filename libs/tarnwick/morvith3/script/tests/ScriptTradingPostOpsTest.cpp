// Ops 3900-3999 over the client's offer slots and offer list: the slot and
// entry range checks, every sort key both ways, the own-world-first order,
// the age text on a fake clock, the trading flag and the price answers.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScriptClanOpsTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/script/ScriptOps3900.h"
#include "tarnwick/morvith3/social/StockMarketOfferList.h"

namespace mrth::test {
namespace {

using tarnwick::StockMarketOffer;
using tarnwick::StockMarketOfferList;
using tarnwick::StockMarketOfferListEntry;

// Shared by the four list entries; 3926 must answer it for an entry in range and 0 outside.
constexpr std::int32_t OfferListItem = 560;

StockMarketOfferListEntry OfferEntry(std::string seller, std::int32_t world, std::int64_t time,
                                     std::int32_t price, std::int32_t count) {
    StockMarketOfferListEntry entry;
    entry.sellerName = std::move(seller);
    // Built from entry.sellerName because seller has been moved from by now.
    entry.offerText = entry.sellerName + " sells";
    entry.world = world;
    entry.time = time;
    entry.offer = {2, 0, OfferListItem, price, count, 0, 0};
    return entry;
}

// Filling is a separate step and not part of construction, so the same rig also serves the cases
// that run without an offer list.
class TradingRig : public ClanOpsRig {
public:
    // Slot 0 a partly done offer, slot 3 a fresh one, slot 7 empty; the
    // list of four offers arrived with a time offset of 5,000,000 ms and
    // the clock reads 10,000,000 ms.
    void fill() {
        // Ops 3903 to 3908 read the second to seventh numbers back in this order: 1, 995, 120, 10,
        // 4, 480.
        models().offers[0] = StockMarketOffer{5, 1, 995, 120, 10, 4, 480};
        models().offers[3] = StockMarketOffer{1, 0, 4151, 2000000, 1, 0, 0};
        models().offers[7] = StockMarketOffer{};
        auto list = std::make_unique<StockMarketOfferList>();
        list->timeOffsetMilliseconds = 5000000;
        // No two entries share a name, world, time, price or count, so no sort has to break a tie.
        // The starting order carl, Anna, bea, Dan matches none of the expected results either, so
        // a sort that did nothing would be noticed.
        list->entries = {
            OfferEntry("carl", 42, 1091000, 300, 5), OfferEntry("Anna", 7, 500, 100, 50),
            OfferEntry("bea", 301, 3000000, 200, 1), OfferEntry("Dan", 90, 2000000, 250, 20)};
        models().offerList = std::move(list);
        host.trading.nowMilliseconds = 10000000;
    }
    // Reads the list in its present order. It needs an offer list, so fill() has to come first.
    std::vector<std::string> sellers() {
        std::vector<std::string> names;
        for (const StockMarketOfferListEntry& e : models().offerList->entries)
            names.push_back(e.sellerName);
        return names;
    }
};

// One script with the stacks it must leave. The code stays 0 unless a row sets it, as the rows for
// unknown ops do with 2.
struct TradingCase {
    std::string text;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
    std::int32_t code = 0;
};

void RunTradingCases(const std::vector<TradingCase>& cases, bool filled) {
    for (const TradingCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A new rig for each row, so no stack, slot or list order carries over from the row
        // before.
        TradingRig rig;
        if (filled) rig.fill();
        rig.runText(c.text);
        EXPECT_EQ(rig.vm.status.Code(), c.code) << rig.vm.status.Message();
        EXPECT_EQ(rig.ints(), c.ints);
        EXPECT_EQ(rig.strings(), c.strings);
    }
}

// An empty slot and a slot out of range give different answers: 3903 and 3910 both give 1 for the
// empty slot 1, but 0 for slot 8. The last four rows take numbers inside 3900-3999 that have no
// op, which stop the script with code 2.
TEST(ScriptTradingPostOps, OwnOfferSlotsReadInRangeOnly) {
    RunTradingCases(
        {
            {IntsThenOp({0}, 3903) + "\n" + IntsThenOp({0}, 3904) + "\n" + IntsThenOp({0}, 3905) +
                 "\n" + IntsThenOp({0}, 3906) + "\n" + IntsThenOp({0}, 3907) + "\n" +
                 IntsThenOp({0}, 3908),
             {1, 995, 120, 10, 4, 480},
             {}},
            {IntsThenOp({0}, 3910) + "\n" + IntsThenOp({0}, 3911) + "\n" + IntsThenOp({0}, 3912) +
                 "\n" + IntsThenOp({0}, 3913),
             {0, 0, 1, 0},
             {}},
            {IntsThenOp({3}, 3913) + "\n" + IntsThenOp({3}, 3903) + "\n" + IntsThenOp({7}, 3910),
             {1, 0, 1},
             {}},
            // A slot without an offer reads as an empty one.
            {IntsThenOp({1}, 3910) + "\n" + IntsThenOp({1}, 3903) + "\n" + IntsThenOp({1}, 3904),
             {1, 1, 0},
             {}},
            // Slots 8 and -1 do not exist.
            {IntsThenOp({8}, 3903) + "\n" + IntsThenOp({8}, 3910) + "\n" + IntsThenOp({-1}, 3905) +
                 "\n" + IntsThenOp({-1}, 3913),
             {0, 0, 0, 0},
             {}},
            {ClanOp(3900), {}, {}, 2},
            {ClanOp(3909), {}, {}, 2},
            {ClanOp(3927), {}, {}, 2},
            {ClanOp(3933), {}, {}, 2},
        },
        true);
}

// The list has four entries, so 4 is the first index past the end. Outside the range the number
// ops push 0 and the text ops push an empty string, so a script still finds one value for each
// read. Without a list the reads answer likewise, and the sorts still pop their arguments and
// leave both stacks empty.
TEST(ScriptTradingPostOps, OfferListReadsRangeCheckEveryEntry) {
    RunTradingCases(
        {
            {ClanOp(3919), {4}, {}},
            {IntsThenOp({0}, 3920) + "\n" + IntsThenOp({0}, 3924) + "\n" + IntsThenOp({0}, 3925) +
                 "\n" + IntsThenOp({0}, 3926),
             {42, 5, 300, OfferListItem},
             {}},
            {IntsThenOp({1}, 3921) + "\n" + IntsThenOp({1}, 3922), {}, {"Anna", "Anna sells"}},
            // 10,000,000 - 5,000,000 - 1,091,000 = 3,909,000 ms.
            {IntsThenOp({0}, 3923), {}, {"1:5:9"}},
            {IntsThenOp({4}, 3920) + "\n" + IntsThenOp({-1}, 3924) + "\n" + IntsThenOp({4}, 3925) +
                 "\n" + IntsThenOp({-1}, 3926),
             {0, 0, 0, 0},
             {}},
            {IntsThenOp({4}, 3921) + "\n" + IntsThenOp({-1}, 3922) + "\n" + IntsThenOp({4}, 3923),
             {},
             {"", "", ""}},
        },
        true);
    // Without a list.
    RunTradingCases(
        {
            {ClanOp(3919), {0}, {}},
            {IntsThenOp({0}, 3920) + "\n" + IntsThenOp({0}, 3926), {0, 0}, {}},
            {IntsThenOp({0}, 3921) + "\n" + IntsThenOp({0}, 3923), {}, {"", ""}},
            {IntsThenOp({1}, 3914) + "\n" + IntsThenOp({1, 1}, 3916), {}, {}},
        },
        false);
}

TEST(ScriptTradingPostOps, AgeTextCountsHoursMinutesAndSeconds) {
    struct AgeCase {
        std::int64_t milliseconds;
        const char* text;
    };
    // Parts of a second are dropped, numbers are not padded and hours do not roll over into days.
    // 90,061,000 ms is 25 hours (90,000,000) with 61,000 ms left, which is 1 minute and 1 second,
    // hence "25:1:1".
    const AgeCase cases[] = {
        {0, "0:0:0"},       {999, "0:0:0"},     {59999, "0:0:59"},
        {3600000, "1:0:0"}, {3909000, "1:5:9"}, {90061000, "25:1:1"},
    };
    for (const AgeCase& c : cases)
        EXPECT_EQ(tarnwick::ScriptOps3900::ageText(c.milliseconds), c.text) << c.milliseconds;
}

TEST(ScriptTradingPostOps, SortsEachKeyBothWays) {
    // Entries: carl (world 42, time 1,091,000, price 300, count 5), Anna (7,
    // 500, 100, 50), bea (301, 3,000,000, 200, 1), Dan (90, 2,000,000, 250, 20).
    struct SortCase {
        std::string text;
        std::vector<std::string> order;
    };
    // 3914 sorts by name, 3915 by price, 3916 by world, 3917 by time and 3918 by count; 1 means
    // ascending. A descending 3916 turns the whole order round, own world included: with the flag
    // set, ascending gives carl, Anna, Dan, bea, so descending ends with carl.
    const std::vector<SortCase> cases = {
        {IntsThenOp({1}, 3914), {"Anna", "Dan", "bea", "carl"}},  // bytes: capitals first
        {IntsThenOp({0}, 3914), {"carl", "bea", "Dan", "Anna"}},
        {IntsThenOp({1}, 3915), {"Anna", "bea", "Dan", "carl"}},
        {IntsThenOp({2}, 3915), {"carl", "Dan", "bea", "Anna"}},  // not 1: descending
        {IntsThenOp({1, 0}, 3916), {"Anna", "carl", "Dan", "bea"}},
        {IntsThenOp({0, 0}, 3916), {"bea", "Dan", "carl", "Anna"}},
        // Current world (42) first, whatever its number.
        {IntsThenOp({1, 1}, 3916), {"carl", "Anna", "Dan", "bea"}},
        {IntsThenOp({0, 1}, 3916), {"bea", "Dan", "Anna", "carl"}},
        {IntsThenOp({1}, 3917), {"Anna", "carl", "Dan", "bea"}},
        {IntsThenOp({0}, 3917), {"bea", "Dan", "carl", "Anna"}},
        {IntsThenOp({1}, 3918), {"bea", "carl", "Dan", "Anna"}},
        {IntsThenOp({0}, 3918), {"Anna", "Dan", "carl", "bea"}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.text);
        TradingRig rig;
        rig.fill();
        rig.runText(c.text);
        EXPECT_EQ(rig.vm.status.Code(), 0);
        // A sort pops its arguments and pushes nothing.
        EXPECT_EQ(rig.vm.intStackSize, 0);
        EXPECT_EQ(rig.sellers(), c.order);
    }

    TradingRig rig;
    rig.fill();
    // The second argument switches the flag on when it is 1; the 7 counts as off. Both calls reach
    // the host, and the models keep the later value.
    rig.runText(IntsThenOp({1, 1}, 3916) + "\n" + IntsThenOp({1, 7}, 3916));
    EXPECT_EQ(rig.host.trading.myWorldFirstCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(rig.models().myWorldFirst);
}

TEST(ScriptTradingPostOps, PriceLookupAnswersStatusThenPrice) {
    TradingRig rig;
    // Each table entry is a status followed by a price. Item 995 has status 2 and answers 2, 150.
    // Item 4151 has status 1, so its 999 is held back and -1 is pushed. Item 1 is not in the table
    // and answers 0, -1.
    rig.host.trading.prices[995] = {2, 150};
    rig.host.trading.prices[4151] = {1, 999};  // pending: no price yet
    rig.runText(IntsThenOp({995}, 3932) + "\n" + IntsThenOp({4151}, 3932) + "\n" +
                IntsThenOp({1}, 3932));
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{2, 150, 1, -1, 0, -1}));

    // A host without a price table: missing.
    HostedOpsRig<RecordingScriptHost> bare;
    bare.runText(IntsThenOp({995}, 3932));
    EXPECT_EQ(bare.ints(), (std::vector<std::int32_t>{0, -1}));
}

// Supplies three item definitions from an archive in memory, since op 3931 reads its answer from
// the item's definition and not from the offer models.
class TradingFlagTest : public testing::Test {
protected:
    TradingFlagTest() : m_config(files()) {
        // The context is given the address of a member of this fixture, so it must not be used
        // once the fixture has gone.
        tarnwick::setObjTypeContext(&m_config.archive(), nullptr, true);
    }
    // Runs before m_config is destroyed, so the context never points at a dead archive.
    ~TradingFlagTest() override { tarnwick::setObjTypeContext(nullptr, nullptr, true); }

    // Static because the constructor calls it while m_config is still to be built. An item's place
    // in the vector becomes its id.
    static std::vector<ConfigFile> files() {
        std::vector<ObjTypeRecord> items(3);
        items[0].tradeable = true;
        items[2].tradeable = true;
        std::vector<ConfigFile> list;
        for (std::size_t i = 0; i < items.size(); ++i)
            list.push_back({tarnwick::ConfigGroups::Obj, static_cast<std::int32_t>(i),
                            EncodeObjType(items[i])});
        return list;
    }

    InMemoryConfigArchive m_config;
};

TEST_F(TradingFlagTest, TradingFlagOfTheDefinition) {
    TradingRig rig;
    // Items 0 and 2 were marked tradeable and item 1 was left at its default. Ids 5000 and -1 have
    // no definition and answer 0 without stopping the script.
    rig.runText(IntsThenOp({0}, 3931) + "\n" + IntsThenOp({1}, 3931) + "\n" +
                IntsThenOp({2}, 3931) + "\n" + IntsThenOp({5000}, 3931) + "\n" +
                IntsThenOp({-1}, 3931));
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{1, 0, 1, 0, 0}));
}

}  // namespace
}  // namespace mrth::test
